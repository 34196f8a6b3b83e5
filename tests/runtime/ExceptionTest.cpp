#include "runtime/Exception.h"

#include <gtest/gtest.h>

using namespace ruvelt;

TEST(ErrorBoxText, AppendsADotOnlyAfterCharactersThatSortAfterIt)
{
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cannot open file /tmp/a.bmp", "Cannot open file /tmp/a.bmp."},
        {"Unknown picture file extension (.)", "Unknown picture file extension (.)"},
        {"Stream read error.", "Stream read error."},
        {"ends in a digit 7", "ends in a digit 7."},
        {"ends in a slash /", "ends in a slash /."},
        {"ends in a colon:", "ends in a colon:."},
        {"ends in a question?", "ends in a question?."},
        {"ends in a space ", "ends in a space "},
        {"ends in a bang!", "ends in a bang!"},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a dash-", "ends in a dash-"},
        {"", ""},
        {"Cannot open file caf\xC3\xA9", "Cannot open file caf\xC3\xA9."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(Exceptions, CanBeCaughtByFamily)
{
    EXPECT_THROW(throw EJPEG("JPEG error #1"), EInvalidGraphic);
    EXPECT_THROW(throw EFOpenError("x"), EStreamError);
    EXPECT_THROW(throw EFCreateError("x"), EStreamError);
    EXPECT_THROW(throw EReadError("x"), EStreamError);
    EXPECT_THROW(throw EWriteError("x"), EStreamError);
    EXPECT_THROW(throw EOutOfResources("x"), EOutOfMemory);
    EXPECT_THROW(throw EConvertError("x"), Exception);

    try {
        throw EJPEG(messages::JpegError(41));
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EJPEG");
        EXPECT_EQ(e.Message(), "JPEG error #41");
    }
}

TEST(Exceptions, MessagesAreFilledIn)
{
    EXPECT_EQ(messages::CannotOpenFile("a b.bmp"), "Cannot open file a b.bmp");
    EXPECT_EQ(messages::CannotCreateFile("/x/y.jpg"), "Cannot create file /x/y.jpg");
    EXPECT_EQ(messages::UnknownExtension("PNG"), "Unknown picture file extension (.PNG)");
    EXPECT_EQ(messages::NotAnInteger(" 5 "), "' 5 ' is not a valid integer value");
    EXPECT_EQ(messages::Win32Error(8, "Not enough memory"), "Win32 Error.  Code: 8.\nNot enough memory");
}
