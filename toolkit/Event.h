#pragma once

#include <QObject>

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

// Calls the handler, if one is bound, inside the application's catch-all:
// whatever it throws is reported there and never reaches the Qt frame that
// delivered the event.
void RaiseEvent(const TNotifyEvent& event, TObject* sender) noexcept;

} // namespace ruvelt
