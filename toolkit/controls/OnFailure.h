#pragma once

#include <exception>
#include <utility>

namespace ruvelt {

// Runs an action when the scope is left by an exception, and only then: a
// command's busy state is undone on the way out of a failure, while its
// success path ends with its own steps.
template <class Action>
class OnFailure {
public:
    explicit OnFailure(Action action) : action_(std::move(action)) {}
    ~OnFailure()
    {
        if (std::uncaught_exceptions() > exceptions_)
            action_();
    }
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;

private:
    Action action_;
    int exceptions_ = std::uncaught_exceptions();
};

} // namespace ruvelt
