/*
 * Keeps the one ControlHost through which controls run their handlers and paints, and falls back
 * to a built-in host when none is installed. CurrentControlHost reads the installed pointer on
 * every call, so installing or removing a host takes effect at the next event.
 */
#include "toolkit/controls/Event.h"

#include "runtime/FailureText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace ruvelt {

namespace {

// The host of controls made without an application object, as in a test of
// one control or a tool that draws pictures.
class BareHost final : public ControlHost {
public:
    void Dispatch(const std::function<void()>& handler) noexcept override { Run(handler); }
    void DispatchPaint(const std::function<void()>& paint) noexcept override { Run(paint); }
    QString Title() const override { return ExecutableTitle(); }

private:
    // Every exception stops here, so the noexcept overrides never terminate, and a failure that
    // DescribeFailure marks silent leaves no trace.
    static void Run(const std::function<void()>& action) noexcept
    {
        try {
            action();
        } catch (...) {
            const FailureDescription failure = DescribeFailure(std::current_exception());
            if (!failure.silent)
                std::fprintf(stderr, "ruvelt: %s\n", failure.message.c_str());
        }
    }
};

BareHost bareHost;
ControlHost* installed = nullptr;

} // namespace

QString ExecutableTitle()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
#ifdef Q_OS_WIN
    // completeBaseName drops only the last suffix, so "tool.v2.exe" gives "tool.v2".
    return program.completeBaseName();
#else
    return program.fileName();
#endif
}

void InstallControlHost(ControlHost* host)
{
    installed = host;
}

ControlHost& CurrentControlHost()
{
    return installed ? *installed : bareHost;
}

void RaiseEvent(const TNotifyEvent& event, TObject* sender) noexcept
{
    // The lambda captures by reference, which relies on Dispatch running it before it returns.
    if (event)
        CurrentControlHost().Dispatch([&] { event(sender); });
}

} // namespace ruvelt
