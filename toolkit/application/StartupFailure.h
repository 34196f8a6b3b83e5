#pragma once

#include <QString>

#include <exception>

namespace ruvelt {

// The two lines of the box that reports a failure during start-up:
// "Exception CLASS in module PROGRAM at OFFSET." and the message, with a "."
// added unless it is empty or already ends in one.
QString StartupFailureText(std::exception_ptr exception, const void* failingCode);

// Shows the task-modal "Application Error" box (when a display is open) and
// writes the same text to standard error.
void ShowStartupFailure(const QString& text);

} // namespace ruvelt
