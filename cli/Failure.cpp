#include "cli/Failure.h"

#include "runtime/FailureText.h"

#include <algorithm>

namespace ruvelt::cli {

std::string CurrentFailureText()
{
    std::string text = FailureText(std::current_exception());
    // A system's message may run over several lines; ours is one.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace ruvelt::cli
