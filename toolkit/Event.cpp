/*
 * Calls a bound notify handler through the application's Dispatch; unbound events do nothing.
 */
#include "toolkit/Event.h"

#include "toolkit/Application.h"

namespace ruvelt {

void RaiseEvent(const TNotifyEvent& event, TObject* sender) noexcept
{
    if (event)
        Application->Dispatch([&] { event(sender); });
}

} // namespace ruvelt
