/*
 * Checks the exception layer from three sides: the rule by which ErrorBoxText ends a message with
 * a dot, the class families that catch each exception, and the failure table behind Raise and
 * FailureMessage. Raise takes a Failure, an optional braced list of fields that fill the table's
 * text, and an optional reason that is kept apart from the message. The tests catch what Raise
 * throws, as its own class or as the base Exception, and compare ClassName, Message and Reason
 * against the table. ErrnoText is checked against the C library's wording for three error numbers.
 */
#include "runtime/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace ruvelt;

// Going by the cases, a dot is added only when the last byte sorts after '.' itself. So "colon:"
// gains one, because ':' sorts after '.', while "comma," does not, because ',' sorts before it. A
// text that already ends in '.' is left alone, and so is an empty text.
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
    // The message is streamed after the check so that a failing row names its own input.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

// Each concrete class must be caught by its family's base class. Otherwise catching a whole
// family, such as every stream error, would miss it.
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
        // The single field "41" fills the JPEG text, giving "JPEG error #41". The failure is
        // caught through the base Exception, so ClassName must report the concrete class.
        Raise(Failure::JpegError, {"41"});
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EJPEG");
        EXPECT_EQ(e.Message(), "JPEG error #41");
    }
}

TEST(FailureTable, MessagesAreFilledIn)
{
    EXPECT_EQ(FailureMessage(Failure::CannotOpenFile, {"a b.bmp"}), "Cannot open file a b.bmp");
    EXPECT_EQ(FailureMessage(Failure::CannotCreateFile, {"/x/y.jpg"}), "Cannot create file /x/y.jpg");
    EXPECT_EQ(FailureMessage(Failure::UnknownExtension, {"PNG"}), "Unknown picture file extension (.PNG)");
    EXPECT_EQ(FailureMessage(Failure::NotAnInteger, {" 5 "}), "' 5 ' is not a valid integer value");
    EXPECT_EQ(FailureMessage(Failure::Win32Error, {"8", "Not enough memory"}),
              "Win32 Error.  Code: 8.\nNot enough memory");
    EXPECT_EQ(FailureMessage(Failure::InvalidLayout, {"a.ui", "it holds no window"}),
              "The layout a.ui is not valid: it holds no window");
    EXPECT_EQ(FailureMessage(Failure::MissingComponent, {"Form1", "Button9"}),
              "The layout of Form1 has no component Button9");
    // A '%' in a field is copied as it stands and is not read as a format directive.
    EXPECT_EQ(FailureMessage(Failure::CannotOpenFile, {"100% sure.bmp"}), "Cannot open file 100% sure.bmp")
        << "a field is put in as it stands";
}

namespace {

// The failure Raise throws, caught as what it is.
std::exception_ptr Raised(Failure failure, std::initializer_list<std::string_view> fields, std::string reason)
{
    try {
        Raise(failure, fields, std::move(reason));
    } catch (...) {
        // The thrown object is kept as an exception_ptr so that the caller can rethrow it and
        // catch it by class. nullptr is returned only when Raise comes back without throwing.
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

TEST(FailureTable, EachFailureIsRaisedAsItsClassWithItsTextAndItsReason)
{
    for (const FailureEntry& entry : FailureTable()) {
        SCOPED_TRACE(entry.name);
        // Comparing addresses shows that EntryOf finds this very entry. If two entries shared a
        // Failure, one of them would fail here.
        EXPECT_EQ(&EntryOf(entry.failure), &entry);
        try {
            // The same two fields go to every entry, whatever number of fields it uses. The thrown
            // message must then match FailureMessage's text for the same fields.
            std::rethrow_exception(Raised(entry.failure, {"F1", "F2"}, "the check that refused"));
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), entry.className);
            EXPECT_EQ(e.Message(), FailureMessage(entry.failure, {"F1", "F2"}));
            EXPECT_EQ(e.Reason(), "the check that refused");
        }
    }
}

TEST(FailureTable, TheClassesAreTheOnesTheirFamiliesCatch)
{
    EXPECT_THROW(Raise(Failure::StreamRead, "cut short"), EReadError);
    EXPECT_THROW(Raise(Failure::StreamWrite), EWriteError);
    EXPECT_THROW(Raise(Failure::CannotOpenFile, {"a"}), EFOpenError);
    EXPECT_THROW(Raise(Failure::CannotCreateFile, {"a"}), EFCreateError);
    EXPECT_THROW(Raise(Failure::InvalidBitmap, "width 0"), EInvalidGraphic);
    EXPECT_THROW(Raise(Failure::JpegError, {"41"}), EJPEG);
    EXPECT_THROW(Raise(Failure::OutOfResources), EOutOfMemory);
    EXPECT_THROW(Raise(Failure::NotAnInteger, {"x"}), EConvertError);
}

// A braced field list is the fields, never the reason, even with one field
// that is itself a std::string.
TEST(FailureTable, FieldsAndReasonAreNotConfused)
{
    const std::string name = "scans";
    try {
        // A braced list of one std::string is taken as the fields, so the name lands in the
        // message and Reason stays empty.
        Raise(Failure::CannotOpenFile, {name});
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open file scans");
        EXPECT_EQ(e.Reason(), "");
    }
    try {
        // A bare string is the reason. The fixed message is unchanged, and Reason holds "scans".
        Raise(Failure::InvalidBitmap, name);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
        EXPECT_EQ(e.Reason(), "scans");
    }
}

TEST(FailureTable, TheSystemsReasonIsTheCLibrarysText)
{
    // These texts are the C library's wording for each errno value. Both the platform layer and
    // the listings report this same text.
    EXPECT_EQ(ErrnoText(EISDIR), "Is a directory");
    EXPECT_EQ(ErrnoText(EACCES), "Permission denied");
    EXPECT_EQ(ErrnoText(ENOSPC), "No space left on device");
}
