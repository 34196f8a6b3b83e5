#pragma once

#include <QString>

#include <optional>

// The desktop's own message boxes and file dialogs, where it has them
// (Windows: MessageBoxW and the common file dialogs), behind the same seam
// as Desktop.h and under its contract. Where the desktop has none of its
// own (X11), each answers "none" and the toolkit shows Qt's.
namespace ruvelt::desktop {

enum class BoxIcon { None, Stop };

enum class BoxOwner {
    // Owned by the application: every window of the program is disabled
    // while the box is open, and the one active before is active again
    // afterwards.
    Application,
    // No owner, modal to the whole program (before any window exists).
    Task,
};

// Shows a modal box with one OK button. False where the desktop has no box
// of its own; nothing has been shown then.
bool ShowSystemMessageBox(const QString& caption, const QString& text, BoxIcon icon, BoxOwner owner);

struct FileDialogRequest {
    bool saving = false;
    // "description|patterns|description|patterns...", the patterns of one
    // entry separated by ";" or ",".
    QString filter;
    int filterIndex = 1;
    // Appended, after a ".", to a confirmed name that has no extension.
    QString defaultExt;
    QString initialName;
    // The longest name the dialog may return; a longer one is no answer.
    int maxFileName = 259;
};

enum class DialogOutcome { NoSystemDialog, Cancelled, Confirmed };

// Runs the desktop's file-open or file-save dialog, owned by the
// application (every window of the program disabled meanwhile); on
// Confirmed the name is in confirmedName.
DialogOutcome RunSystemFileDialog(const FileDialogRequest& request, QString& confirmedName);

} // namespace ruvelt::desktop
