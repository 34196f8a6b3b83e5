#include "cli/Failure.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <new>

namespace ruvelt::cli {

namespace {

std::string CurrentMessage()
{
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return std::string(messages::OutOfMemory);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The command line says more than the window about libjpeg's failures:
// libjpeg's own text, in parentheses after the message.
std::string LibraryDetail()
{
    try {
        throw;
    } catch (const EJPEG& e) {
        return e.Detail().empty() ? std::string() : " (" + e.Detail() + ")";
    } catch (...) {
        return {};
    }
}

} // namespace

std::string CurrentFailureText()
{
    std::string text = ErrorBoxText(CurrentMessage()) + LibraryDetail();
    // A system's message may run over several lines; ours is one.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace ruvelt::cli
