#include "cli/Failure.h"

#include "runtime/Exception.h"
#include "runtime/FailureText.h"

#include <algorithm>

namespace ruvelt::cli {

namespace {

std::string WithReason(std::string text, std::string_view reason)
{
    // The command line says more than the window: why the failure came.
    if (!reason.empty())
        text += " (" + std::string(reason) + ")";
    // A system's message may run over several lines; ours is one.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

std::string CurrentFailureText()
{
    const std::exception_ptr failure = std::current_exception();
    return WithReason(FailureText(failure), DescribeFailure(failure).reason);
}

std::string FailureTextOf(std::string_view message, std::string_view reason)
{
    return WithReason(ErrorBoxText(message), reason);
}

bool IsFaultOfRun(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EFileStreamError&) {
        return true; // a file or folder that could not be opened or made
    } catch (const EWriteError&) {
        return true;
    } catch (const EOSError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace ruvelt::cli
