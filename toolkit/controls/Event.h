#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace ruvelt {

using TObject = QObject;

// An event of a control, bound to a handler of the form
// `void Button1Click(TObject* Sender)`.
using TNotifyEvent = std::function<void(TObject* sender)>;

template <class Owner>
TNotifyEvent Bind(Owner* owner, void (Owner::*handler)(TObject*))
{
    return [owner, handler](TObject* sender) { (owner->*handler)(sender); };
}

// What the controls need of the program they run in: the catch-all in which
// their handlers and their drawing run, and the title that captions their
// message boxes. The application object installs itself as the host; the
// controls know no more of it than this.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    // Runs an event handler and reports whatever escapes it.
    virtual void Dispatch(const std::function<void()>& handler) noexcept = 0;
    // The same for drawing, reported once the paint is over.
    virtual void DispatchPaint(const std::function<void()>& paint) noexcept = 0;
    virtual QString Title() const = 0;
};

// Makes host the one the controls use, or none with nullptr. Without a host
// a handler runs bare: a failure that escapes it is written to standard
// error ("ruvelt: MESSAGE") and goes no further; the title is the
// executable's file name.
void InstallControlHost(ControlHost* host);
ControlHost& CurrentControlHost();

// The executable's file name, without the ".exe" of a Windows program: the
// title of a program that has not set one of its own.
QString ExecutableTitle();

// Calls the handler, if one is bound, inside the host's catch-all: whatever
// it throws is reported there and never reaches the Qt frame that delivered
// the event.
void RaiseEvent(const TNotifyEvent& event, TObject* sender) noexcept;

} // namespace ruvelt
