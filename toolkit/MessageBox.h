#pragma once

#include <QString>

namespace ruvelt {

// The simple message box: caption the application's title, no icon, and one
// OK that Enter and Esc both press; centred on the screen and modal to the
// whole application.
void ShowMessage(const QString& text);

} // namespace ruvelt
