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
        TFailure described;
        std::string boxText;
    };
    const Case cases[] = {
        {"our own", std::make_exception_ptr(EFOpenError("Cannot open file /x/a.bmp")),
         {"EFOpenError", "Cannot open file /x/a.bmp", false, ""}, "Cannot open file /x/a.bmp."},
        {"libjpeg's, with its own text",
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
        const TFailure described = DescribeFailure(c.failure);
        EXPECT_EQ(described.className, c.described.className);
        EXPECT_EQ(described.message, c.described.message);
        EXPECT_EQ(described.silent, c.described.silent);
        EXPECT_EQ(described.detail, c.described.detail);
        EXPECT_EQ(FailureText(c.failure), c.boxText);
    }
}

} // namespace
} // namespace ruvelt
