#include "toolkit/window/FileDialog.h"

#include "toolkit/desktop/SystemBoxes.h"
#include "toolkit/window/Placement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace ruvelt {

namespace {

// Qt takes a filter's patterns from the last brackets of its text. Each
// entry keeps its description as written and gets its patterns in brackets
// of their own, which HideNameFilterDetails keeps off the screen: so
// "JPEG Image File (*.jpg)|*.jpg,*.jpeg" shows "JPEG Image File (*.jpg)" and
// lists both kinds of name.
QStringList NameFilters(const QString& filter)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(separators, Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

// Centred across the screen of the owner; a third of the height the dialog
// leaves free stands above it. The outer size counts, frame and title bar
// included, and on a small screen the dialog is no larger than the screen.
void Place(QWidget& dialog)
{
    const QWidget* owner = dialog.parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // The window manager draws the frame in device pixels; in logical ones
    // it may be up to a pixel more than Qt's rounded figure.
    const QMargins frame = ExpectedFrame(dialog);
    const int rounding = screen->devicePixelRatio() == 1.0 ? 0 : 1;
    const QSize fit = area.size().shrunkBy(frame) - QSize(rounding, rounding);
    dialog.setMinimumSize(dialog.minimumSizeHint().boundedTo(fit));
    dialog.resize((dialog.isVisible() ? dialog.size() : dialog.sizeHint()).boundedTo(fit));
    const QSize outer = OuterSize(dialog);
    MoveOuterTo(dialog, {area.x() + std::max(0, (area.width() - outer.width()) / 2),
                         area.y() + std::max(0, (area.height() - outer.height()) / 3)});
}

} // namespace

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

// The engine takes names in UTF-8 on Windows, where Qt's encoding of file
// names is the ANSI code page, which cannot hold every name.
std::string TOpenDialog::FileName() const
{
#ifdef Q_OS_WIN
    return fileName_.toStdString();
#else
    return QFile::encodeName(fileName_).toStdString();
#endif
}

void TOpenDialog::SetFileName(const std::string& fileName)
{
#ifdef Q_OS_WIN
    fileName_ = QString::fromStdString(fileName);
#else
    fileName_ = QFile::decodeName(QByteArray::fromStdString(fileName));
#endif
}

bool TOpenDialog::Execute()
{
    // The confirmed name becomes the file name, and its folder the current
    // folder.
    const auto accept = [this](const QString& name) {
        if (name.size() > kMaxFileName)
            return false;
        fileName_ = name;
        QDir::setCurrent(QFileInfo(name).absolutePath());
        return true;
    };
    // The desktop's own dialog where it has one.
    QString systemName;
    switch (desktop::RunSystemFileDialog({Saving(), filter_, filterIndex_, defaultExt_, fileName_, kMaxFileName},
                                         systemName)) {
    case desktop::DialogOutcome::Cancelled:
        return false;
    case desktop::DialogOutcome::Confirmed:
        return accept(systemName);
    case desktop::DialogOutcome::NoSystemDialog:
        break;
    }

    // The window that holds the dialog owns it; a dialog of no window's
    // belongs to the active one.
    const auto* holder = qobject_cast<const QWidget*>(parent());
    QWidget* owner = holder ? holder->window() : QApplication::activeWindow();
    const QPointer<QWidget> previous = QApplication::activeWindow();

    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // A typed name of a file or folder that does not exist is an answer.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, Saving());
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (const QStringList filters = NameFilters(filter_); !filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(filterIndex_ - 1, filters.first()));
    }
    dialog.setDefaultSuffix(defaultExt_);
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    Place(dialog);
    new PlaceAgainWhenFramed(dialog, Place);

    const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (previous)
        previous->activateWindow();
    if (!confirmed)
        return false;
    return accept(dialog.selectedFiles().constFirst());
}

} // namespace ruvelt
