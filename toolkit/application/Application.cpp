#include "toolkit/application/Application.h"

#include "runtime/Exception.h"
#include "runtime/FailureText.h"
#include "toolkit/application/StartupFailure.h"
#include "toolkit/controls/Accessible.h"
#include "toolkit/controls/Event.h"
#include "toolkit/controls/ResourceFile.h"
#include "toolkit/desktop/Desktop.h"
#include "toolkit/desktop/StartRequest.h"
#include "toolkit/desktop/SystemBoxes.h"
#include "toolkit/window/Fonts.h"
#include "toolkit/window/Form.h"
#include "toolkit/window/MessageBox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace ruvelt {

TApplication* Application = nullptr;

// The backstop of the catch-all: every handler already runs inside
// Dispatch, so nothing should arrive here.
class TApplication::QtApplication final : public QApplication {
public:
    QtApplication(int& argc, char** argv, TApplication& owner) : QApplication(argc, argv), owner_(owner) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            owner_.HandleException(std::current_exception());
            return false;
        }
    }

private:
    TApplication& owner_;
};

TApplication::TApplication(int& argc, char** argv)
{
    // The program keeps no settings, but Qt's file dialog reads and writes
    // its state in the user's QtProject settings: point them at a folder that
    // cannot exist, so that nothing is read or written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/ruvelt"));
    // The class part of WM_CLASS ("ruvelt", "Ruvelt"): the name a task
    // switcher shows, while the main window's caption reads its own.
    QCoreApplication::setApplicationName(QStringLiteral("Ruvelt"));
    qt_ = std::make_unique<QtApplication>(argc, argv, *this);
    Application = this;
    InstallControlHost(this);
    InstallAccessibleControls();
    InstallAccessibleForms();
    // Until the program sets its own, the title is the executable's name.
    title_ = ExecutableTitle();

    // The main window's close ends the program; closing any other window
    // only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    RegisterWindowFonts();
    // Message boxes, menus and file dialogs speak in the window font.
    QApplication::setFont(ScreenFont(DesignedWindowFont(), PointsToPixels(8, ScreenDpi())));
}

TApplication::~TApplication()
{
    forms_.clear();
    InstallControlHost(nullptr);
    qt_.reset();
    Application = nullptr;
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    // The application icon "MAINICON" stands in the main window's caption
    // bar and the task switcher; the other windows carry none.
    if (forms_.empty()) {
        form->setWindowIcon(QIcon(ResourceFile(QStringLiteral("ruvelt.ico"))));
        // A taskbar that labels its buttons by icon name reads the title too.
        form->setWindowIconText(title_);
        form->SetOnTaskbar(true);
        // The main window's close ends the program; closing any other
        // window only hides it.
        QObject::connect(form.get(), &TForm::Closed, qt_.get(), [this] { Terminate(); });
        QObject::connect(form.get(), &TForm::MinimizedChanged, qt_.get(),
                         [this](bool minimized) { MainFormStateChanged(minimized); });
    } else {
        // A window closed while it was active hands the activation to the
        // main window, as the desktop of the layouts does; some platforms
        // would otherwise keep it with the hidden window, whose next
        // showing could then not take it.
        QObject::connect(form.get(), &TForm::Closed, qt_.get(), [this] {
            if (!QApplication::activeWindow() && MainForm()->isVisible())
                MainForm()->activateWindow();
        });
    }
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    try {
        if (TForm* main = MainForm()) {
            // Started minimized, only the taskbar button is there until the
            // user restores the program; started maximized, the window is
            // shown maximized although it offers no maximize button.
            switch (desktop::StartupShowRequest()) {
            case desktop::StartRequest::Minimized:
                main->ShowMinimized();
                break;
            case desktop::StartRequest::Maximized:
                main->ShowMaximized();
                break;
            case desktop::StartRequest::Normal:
                main->Show();
                break;
            }
            QApplication::exec();
        }
    } catch (...) {
        HandleException(std::current_exception());
    }
    for (const auto& form : forms_)
        form->hide();
    while (!forms_.empty())
        forms_.pop_back();
}

void TApplication::Terminate()
{
    QCoreApplication::quit();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::DispatchPaint(const std::function<void()>& paint) noexcept
{
    try {
        paint();
    } catch (...) {
        if (paintFailurePending_)
            return;
        paintFailurePending_ = true;
        QMetaObject::invokeMethod(
            qt_.get(),
            [this, failure = std::current_exception()] {
                paintFailurePending_ = false;
                HandleException(failure);
            },
            Qt::QueuedConnection);
    }
}

namespace {

// What the cancel-mode message does: a pressed button lets go, an open list
// closes.
void CancelMode()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
}

} // namespace

void TApplication::HandleException(std::exception_ptr exception) noexcept
{
    try {
        CancelMode();
        const FailureDescription failure = DescribeFailure(exception);
        if (!failure.silent)
            ShowException(failure.message);
    } catch (...) {
        std::fputs("ruvelt: a failure could not be shown in the error box\n", stderr);
    }
}

void TApplication::ShowException(std::string_view message)
{
    if (desktop::ShowSystemMessageBox(title_, QString::fromStdString(ErrorBoxText(message)), desktop::BoxIcon::Stop,
                                      desktop::BoxOwner::Application))
        return;
    const QPointer<QWidget> previous = QApplication::activeWindow();
    MessageDialog box(QMessageBox::Critical, title_, QString::fromStdString(ErrorBoxText(message)),
                    QMessageBox::Ok, previous);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (previous)
        previous->activateWindow();
}

void TApplication::MainFormStateChanged(bool minimized)
{
    if (minimized) {
        for (const auto& form : forms_)
            if (form.get() != MainForm() && form->isVisible()) {
                form->hide();
                hiddenWithMainForm_.push_back(form.get());
            }
    } else {
        for (TForm* form : hiddenWithMainForm_)
            form->show();
        hiddenWithMainForm_.clear();
    }
}

namespace {

QtMessageHandler previousMessageHandler = nullptr;

// Qt ends the process with an abort when the display it was told to use
// cannot be opened; say so in one line and end with the start-up failure's
// exit code instead.
void DisplayFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const bool wayland = qgetenv("QT_QPA_PLATFORM").startsWith("wayland");
        std::fprintf(stderr, "ruvelt: cannot open the display \"%s\": %s\n",
                     qgetenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY").constData(),
                     qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::_Exit(1);
    }
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

} // namespace

int RunApplication(int argc, char** argv, void (*startup)())
{
    if (const std::optional<std::string> missing = desktop::ChooseDisplay()) {
        std::fprintf(stderr, "ruvelt: %s\n", missing->c_str());
        return 1;
    }
    // The program reads no command line: Qt is given the program's name
    // alone, so that none of its own options (-qwindowtitle, -reverse,
    // -style, -display ...) changes the program. The desktop's settings
    // reach Qt through the environment as before.
    static char* programOnly[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    static int programOnlyCount = argc > 0 ? 1 : 0;
    std::unique_ptr<TApplication> application;
    try {
        previousMessageHandler = qInstallMessageHandler(DisplayFailureHandler);
        application = std::make_unique<TApplication>(programOnlyCount, programOnly);
        qInstallMessageHandler(previousMessageHandler);
        startup();
    } catch (...) {
        ShowStartupFailure(StartupFailureText(std::current_exception(), reinterpret_cast<const void*>(startup)));
        return 1;
    }
    return 0;
}

} // namespace ruvelt
