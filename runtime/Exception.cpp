/*
 * Builds the failure table from the RUVELT_FAILURES list and turns a Failure into its filled-in
 * message and its thrown exception. The table and the enum expand from the same list in the same
 * order, so a Failure's value is its row index. Raise fills the fields through FailureMessage and
 * then throws the class that the row names.
 */
#include "runtime/Exception.h"

#include <cstring>
#include <mutex>

namespace ruvelt {

namespace {

constexpr FailureEntry kTable[] = {
#define RUVELT_FAILURE_ENTRY(name, type, text) {Failure::name, #name, #type, text},
    RUVELT_FAILURES(RUVELT_FAILURE_ENTRY)
#undef RUVELT_FAILURE_ENTRY
};

} // namespace

std::span<const FailureEntry> FailureTable()
{
    return kTable;
}

const FailureEntry& EntryOf(Failure failure)
{
    // The index matches because the enum and kTable list their rows in the same order.
    return kTable[static_cast<std::size_t>(failure)];
}

std::string FailureMessage(Failure failure, std::initializer_list<std::string_view> fields)
{
    const std::string_view text = EntryOf(failure).text;
    const std::string_view* field = fields.begin();
    std::string message;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "Cannot open file %s" with the field "a.bmp" becomes "Cannot open file a.bmp". Surplus
        // fields are ignored, a missing one adds nothing, and a "%" before any other letter is
        // copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
            if (field != fields.end())
                message += *field++;
            ++i;
        } else {
            message += text[i];
        }
    }
    return message;
}

void Raise(Failure failure, std::string reason)
{
    Raise(failure, {}, std::move(reason));
}

void Raise(Failure failure, std::initializer_list<std::string_view> fields, std::string reason)
{
    std::string message = FailureMessage(failure, fields);
    switch (failure) {
#define RUVELT_FAILURE_THROW(name, type, text) \
    case Failure::name:                        \
        throw type(std::move(message), std::move(reason));
        RUVELT_FAILURES(RUVELT_FAILURE_THROW)
#undef RUVELT_FAILURE_THROW
    }
    throw Exception(std::move(message), std::move(reason));
}

std::string ErrnoText(int error)
{
    // strerror's buffer may be shared between threads, and batches convert
    // on several; the text is copied out under a lock.
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    return std::strerror(error);
}

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // The unsigned cast makes UTF-8 bytes from 0x80 up count as after ".". "Stream read error"
    // gains a ".", while "Done!" and "(x)" do not, since "!" and ")" sort before ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace ruvelt
