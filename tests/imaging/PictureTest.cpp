/*
 * Checks how the picture holder turns a file name into a reader: the extension taken from the
 * name, the refusal of unknown extensions before any file is touched, and an extension lookup that
 * ignores case.
 */
#include "imaging/picture/Picture.h"

#include "runtime/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ruvelt;
using namespace ruvelt::test;

TEST(PictureFileExtension, IsWhatFollowsTheLastDotOfTheName)
{
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {
        {"/home/u/photo.bmp", "bmp"},
        {"/home/u/PHOTO.BMP", "BMP"},
        {"/home/u/photo.bmp.txt", "txt"},
        {"/home/u/photo", ""},
        {"/home/u/my.pics/photo", ""},
        {"C:\\my.pics\\photo", ""},
        {"C:photo", ""},
        {"a.b:c", ""},
        {"/home/u/photo.", ""},
        {".bmp", "bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureFileExtension(c.name), c.extension) << c.name;
}

// Every path is under a folder that does not exist, so the expected message shows the extension is
// checked first; a name with no extension reports "(.)".
TEST(Picture, AnUnknownExtensionFailsBeforeTheFileIsOpened)
{
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"/no/such/folder/photo.png", "Unknown picture file extension (.png)"},
        {"/no/such/folder/photo.PNG", "Unknown picture file extension (.PNG)"},
        {"/no/such/folder/photo.gif", "Unknown picture file extension (.gif)"},
        {"/no/such/folder/photo.bmp.txt", "Unknown picture file extension (.txt)"},
        {"/no/such/my.folder/photo", "Unknown picture file extension (.)"},
    };
    for (const Case& c : cases) {
        TPicture picture;
        try {
            picture.LoadFromFile(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Reaching the open error shows that each extension, whatever its case, was accepted.
TEST(Picture, AKnownExtensionInAnyCaseOpensTheFile)
{
    for (const char* name : {"/no/such/a.bmp", "/no/such/a.BMP", "/no/such/a.Ico", "/no/such/a.wmf", "/no/such/a.EMF"}) {
        TPicture picture;
        try {
            picture.LoadFromFile(name);
            ADD_FAILURE() << name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), std::string("Cannot open file ") + name);
        }
    }
}

// An extension missing from the table, such as png, gives an empty description.
TEST(Picture, TheTableHoldsTheFiveKindsFoundWithoutRegardToCase)
{
    const struct {
        const char* extension;
        const char* description;
    } cases[] = {
        {"BMP", "Bitmaps"},           {"ico", "Icons"},
        {"Wmf", "Metafiles"},         {"emf", "Enhanced Metafiles"},
        {"jpeg", "JPEG Image File"},  {"JPG", "JPEG Image File"},
        {"png", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPicture::FileFormatDescription(c.extension), c.description) << c.extension;
}
