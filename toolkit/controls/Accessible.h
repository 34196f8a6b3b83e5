#pragma once

#include <QAccessible>

namespace ruvelt {

// What a screen reader is told of the toolkit's own controls, which Qt
// knows only as plain widgets: a label is static text that reads its
// caption and, with a FocusControl, labels that control; an image is a
// graphic named by its accessibleName; a panel is a pane. Installed once
// for each Qt application object, which forgets it when it goes.
void InstallAccessibleControls();

} // namespace ruvelt
