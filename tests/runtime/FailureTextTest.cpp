/*
 * Checks how a caught exception_ptr becomes a FailureDescription (class name, message, silent
 * flag, reason) and the text an error box shows. The library's own exceptions keep their class and
 * message, and EAbort is silent with empty box text. std::bad_alloc is reported as EOutOfMemory,
 * other standard exceptions by readable name and what(), and any other thrown object as a bare
 * "Exception". The box text is ErrorBoxText applied to the message alone, so a reason never
 * reaches it.
 */
#include "runtime/Exception.h"
#include "runtime/FailureText.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace ruvelt {
namespace {

TEST(FailureText, DescribesEveryKindOfExceptionByClassMessageAndWhetherItIsShown)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        FailureDescription described;
        std::string boxText;
    };
    // "disk on fire!" ends in '!', so its box text gains no dot, while "Out of memory" gains one.
    // The thrown int gives an empty message and so an empty box text.
    const Case cases[] = {
        {"our own", std::make_exception_ptr(EFOpenError("Cannot open file /x/a.bmp")),
         {"EFOpenError", "Cannot open file /x/a.bmp", false, ""}, "Cannot open file /x/a.bmp."},
        {"libjpeg's, with its own text as the reason",
         std::make_exception_ptr(EJPEG("JPEG error #41", "Maximum supported image dimension is 65500 pixels")),
         {"EJPEG", "JPEG error #41", false, "Maximum supported image dimension is 65500 pixels"}, "JPEG error #41."},
        {"a derived silent one", std::make_exception_ptr(EAbort("")), {"EAbort", "", true, ""}, ""},
        {"the standard allocation failure", std::make_exception_ptr(std::bad_alloc()),
         {"EOutOfMemory", "Out of memory", false, ""}, "Out of memory."},
        {"another standard one, named readably", std::make_exception_ptr(std::runtime_error("disk on fire!")),
         {"std::runtime_error", "disk on fire!", false, ""}, "disk on fire!"},
        {"an object of no known type", std::make_exception_ptr(42), {"Exception", "", false, ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FailureDescription described = DescribeFailure(c.failure);
        EXPECT_EQ(described.className, c.described.className);
        EXPECT_EQ(described.message, c.described.message);
        EXPECT_EQ(described.silent, c.described.silent);
        EXPECT_EQ(described.reason, c.described.reason);
        EXPECT_EQ(FailureText(c.failure), c.boxText);
    }
}

// The boxes show the text the failure always had: a reason is for the
// command line only, whichever failure carries it.
TEST(FailureText, TheBoxShowsEveryFailureWithoutItsReason)
{
    // Every table entry is raised with the same fields and a reason containing "BI_RGB". The box
    // text must not hold that marker, while DescribeFailure still carries it as the reason.
    for (const FailureEntry& entry : FailureTable()) {
        SCOPED_TRACE(entry.name);
        std::exception_ptr failure;
        try {
            Raise(entry.failure, {"/x/a.bmp", "more"}, "bit count 3 with BI_RGB");
        } catch (...) {
            failure = std::current_exception();
        }
        const std::string message = FailureMessage(entry.failure, {"/x/a.bmp", "more"});
        EXPECT_EQ(FailureText(failure), ErrorBoxText(message));
        EXPECT_EQ(FailureText(failure).find("BI_RGB"), std::string::npos);
        EXPECT_EQ(DescribeFailure(failure).message, message);
        EXPECT_EQ(DescribeFailure(failure).reason, "bit count 3 with BI_RGB");
        EXPECT_EQ(DescribeFailure(failure).className, entry.className);
    }
}

// The fixed messages get their dot from ErrorBoxText, as "Stream read error" becomes "Stream read
// error.". The table lists them with it already added.
TEST(FailureText, TheBoxTextsOfTheFixedFailuresAreTheirOwn)
{
    const struct {
        Failure failure;
        const char* shown;
    } cases[] = {
        {Failure::StreamRead, "Stream read error."},
        {Failure::StreamWrite, "Stream write error."},
        {Failure::OutOfMemory, "Out of memory."},
        {Failure::InvalidBitmap, "Bitmap image is not valid."},
        {Failure::InvalidIcon, "Icon image is not valid."},
        {Failure::InvalidMetafile, "Metafile is not valid."},
    };
    for (const auto& c : cases) {
        std::exception_ptr failure;
        try {
            // The bare string is the reason, so the shown text is the fixed message alone.
            Raise(c.failure, "a reason");
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(FailureText(failure), c.shown);
    }
}

} // namespace
} // namespace ruvelt
