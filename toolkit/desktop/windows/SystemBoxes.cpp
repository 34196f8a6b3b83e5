// The Windows side of SystemBoxes.h: the system's message box (MessageBoxW)
// and its explorer-style common file dialogs, owned by the program's hidden
// application window.

#include "toolkit/desktop/SystemBoxes.h"

#include "toolkit/desktop/windows/ApplicationWindow.h"

#include <QFileInfo>
#include <QStringList>

#include <commdlg.h>

#include <string>
#include <vector>

namespace ruvelt::desktop {

namespace {

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

// "Bitmaps (*.bmp)|*.bmp" as the dialog takes it: each description and its
// patterns (separated by ";") ended by a zero, the list by another.
std::wstring FilterList(const QString& filter)
{
    std::wstring list;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(','), QLatin1Char(';'));
        list += Wide(parts[i]) + L'\0' + Wide(patterns) + L'\0';
    }
    return list + L'\0';
}

} // namespace

bool ShowSystemMessageBox(const QString& caption, const QString& text, BoxIcon icon, BoxOwner owner)
{
    const UINT iconStyle = icon == BoxIcon::Stop ? MB_ICONSTOP : 0;
    if (owner == BoxOwner::Task) {
        MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | iconStyle | MB_TASKMODAL);
        return true;
    }
    // The system centres a box on its owner's monitor.
    StandOnActiveMonitor();
    const DisabledWindows disabled;
    MessageBoxW(ApplicationWindow(), Wide(text).c_str(), Wide(caption).c_str(), MB_OK | iconStyle);
    return true;
}

DialogOutcome RunSystemFileDialog(const FileDialogRequest& request, QString& confirmedName)
{
    const std::wstring filter = FilterList(request.filter);
    // The name buffer: the longest name and its terminating zero. A longer
    // initial name is not offered.
    std::vector<wchar_t> name(static_cast<size_t>(request.maxFileName) + 1, L'\0');
    const std::wstring initial = Wide(request.initialName);
    if (initial.size() < name.size())
        initial.copy(name.data(), initial.size());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = ApplicationWindow();
    dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    dialog.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    // No read-only box, resizable; names that do not exist are answers, the
    // confirmed folder becomes the current one, an existing target asks no
    // question.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;

    StandOnActiveMonitor();
    const DisabledWindows disabled;
    // False for a cancel, and for a name longer than the buffer.
    if (!(request.saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)))
        return DialogOutcome::Cancelled;
    // The default extension is added here, in its own letter case: the
    // dialog's own (lpstrDefExt) is lowered by some systems.
    confirmedName = QString::fromWCharArray(name.data());
    if (!request.defaultExt.isEmpty() && QFileInfo(confirmedName).suffix().isEmpty())
        confirmedName += QLatin1Char('.') + request.defaultExt;
    return DialogOutcome::Confirmed;
}

} // namespace ruvelt::desktop
