// The X11 side of SystemBoxes.h: X11 has no message box or file dialog of
// its own, so the toolkit shows Qt's.

#include "toolkit/desktop/SystemBoxes.h"

namespace ruvelt::desktop {

bool ShowSystemMessageBox(const QString&, const QString&, BoxIcon, BoxOwner)
{
    return false;
}

DialogOutcome RunSystemFileDialog(const FileDialogRequest&, QString&)
{
    return DialogOutcome::NoSystemDialog;
}

} // namespace ruvelt::desktop
