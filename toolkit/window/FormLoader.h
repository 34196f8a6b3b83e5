#pragma once

#include <QString>

namespace ruvelt {

class TForm;

// Builds a window from its layout, a Qt Designer file whose widget classes
// are the toolkit's: the window's own settings, its controls with their
// settings (each a property of the control's class; a name the class does
// not have is a fault of the layout), the menu, the dialogs and the tab
// order. The top-level geometry gives the designed outer left and top and
// the client width and height.
void LoadLayout(TForm& form, const QString& fileName);

} // namespace ruvelt
