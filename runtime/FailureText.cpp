/*
 * Turns any exception_ptr into a FailureDescription by rethrowing it and catching from the most
 * specific type to the least. EAbort is caught before Exception, its base, so that it is marked
 * silent. If building the description itself throws, DescribeFailure falls back to the
 * out-of-memory failure.
 */
#include "runtime/FailureText.h"

#include "runtime/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

namespace ruvelt {

namespace {

std::string Demangled(const char* name)
{
    int status = 0;
    // __cxa_demangle returns malloc'd memory, hence std::free. When status is nonzero, the mangled
    // name is used as it is.
    const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                          std::free);
    return status == 0 && readable ? readable.get() : name;
}

FailureDescription Describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort& e) {
        return {e.ClassName(), e.Message(), true, {}};
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message(), false, e.Reason()};
    } catch (const std::bad_alloc&) {
        return {"EOutOfMemory", FailureMessage(Failure::OutOfMemory), false, {}};
    } catch (const std::exception& e) {
        return {Demangled(typeid(e).name()), e.what(), false, {}};
    } catch (...) {
        // The defaults apply here: className "Exception" with an empty message and reason.
        return {};
    }
}

} // namespace

FailureDescription DescribeFailure(std::exception_ptr failure) noexcept
{
    // Copying a message can itself run out of memory; then that is the
    // failure (both texts are short enough to need no allocation).
    try {
        return Describe(failure);
    } catch (...) {
        // Reached when Describe throws, for example std::bad_alloc while copying a message.
        FailureDescription outOfMemory;
        outOfMemory.className = "EOutOfMemory";
        outOfMemory.message = EntryOf(Failure::OutOfMemory).text;
        return outOfMemory;
    }
}

std::string FailureText(std::exception_ptr failure)
{
    return ErrorBoxText(DescribeFailure(failure).message);
}

} // namespace ruvelt
