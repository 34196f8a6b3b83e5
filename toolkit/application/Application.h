#pragma once

#include "toolkit/controls/Event.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QApplication;

namespace ruvelt {

class TForm;

// The application object: its title, the windows it owns (the first one
// created is the main window), the message loop and the catch-all in which
// every event handler runs. It is the controls' host while it lives.
class TApplication final : public ControlHost {
public:
    // Initialises the toolkit: the window fonts, the JPEG picture kind, and
    // Qt's application object on the display.
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}

    // The caption of every message box. Kept here rather than in Qt's
    // application display name, which Qt would append to each window title.
    QString Title() const override { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Builds a window from its layout and sets the program-wide reference to
    // it; the first window created becomes the main window.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main window and dispatches events until it closes; then the
    // windows are destroyed, the last created first.
    void Run();
    // Ends the message loop; the main window's close calls it.
    void Terminate();

    // The catch-all: runs a handler and reports whatever escapes it.
    void Dispatch(const std::function<void()>& handler) noexcept override;
    // The same for drawing: a failure while a window paints is reported once
    // the paint is over, since no modal box may open inside a paint event.
    void DispatchPaint(const std::function<void()>& paint) noexcept override;
    // Releases a mouse grab and closes an open drop-down list, drops EAbort
    // silently and shows anything else in the default error box.
    void HandleException(std::exception_ptr exception) noexcept;
    // The default error box: caption the title, stop icon, one OK, modal to
    // the whole application; the window active before is active again after.
    void ShowException(std::string_view message);

private:
    // The main window was minimized or restored: the other windows follow it.
    void MainFormStateChanged(bool minimized);
    void AddForm(std::unique_ptr<TForm> form);

    class QtApplication;
    std::unique_ptr<QtApplication> qt_;
    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<TForm*> hiddenWithMainForm_;
    bool paintFailurePending_ = false;
};

extern TApplication* Application;

// The program's frame: makes the application object, runs the start-up
// steps (which end by running the message loop) and returns the exit code.
// A failure before the loop runs is shown in the "Application Error" box and
// gives exit code 1; without a display to open, a line on standard error
// says so.
int RunApplication(int argc, char** argv, void (*startup)());

} // namespace ruvelt
