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

} // namespace

std::string CurrentFailureText()
{
    std::string text = ErrorBoxText(CurrentMessage());
    // A system's message may run over several lines; ours is one.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace ruvelt::cli
