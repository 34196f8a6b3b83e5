#include "cli/Failure.h"

#include "runtime/FailureText.h"

#include <algorithm>

namespace ruvelt::cli {

std::string CurrentFailureText()
{
    const std::exception_ptr failure = std::current_exception();
    std::string text = FailureText(failure);
    // The command line says more than the window: why the failure came.
    if (const std::string reason = DescribeFailure(failure).reason; !reason.empty())
        text += " (" + reason + ")";
    // A system's message may run over several lines; ours is one.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace ruvelt::cli
