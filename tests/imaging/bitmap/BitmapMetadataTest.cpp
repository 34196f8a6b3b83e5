// The header facts the picture does not use but a converter may keep: the
// resolution, the colour-space type and the colour profile of a version 5
// header, read as stored and never opened.

#include "imaging/bitmap/Bitmap.h"

#include "tests/imaging/bitmap/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

constexpr std::size_t kInfo = 14; // the info header follows the file header

// Writes value little-endian, low byte first, into the four bytes starting at at; at + 3 must lie
// inside file.
void Set32(Bytes& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 2 x 2 24-bit picture with the given header size and resolution.
Bytes Picture24(std::uint32_t headerSize, std::uint32_t xPerMetre, std::uint32_t yPerMetre)
{
    Bytes file = WriteBmp({.width = 2, .height = 2, .headerSize = headerSize,
                           .pixels = FilledRows(2, 2, 24, 0x80)});
    // The 12-byte OS/2 core header has no resolution fields, so only headers of 40 bytes or more
    // get them, at offsets 24 and 28 of the info header.
    if (headerSize >= 40) {
        Set32(file, kInfo + 24, xPerMetre);
        Set32(file, kInfo + 28, yPerMetre);
    }
    return file;
}

// The profile's bytes after the pixels, where writers put them; its offset
// counts from the start of the info header.
Bytes WithProfile(std::uint32_t type, const Bytes& profile, std::optional<std::uint32_t> offset = std::nullopt)
{
    // In the 124-byte header the colour-space type lies at offset 56, and the profile's offset and
    // size at 112 and 116.
    Bytes file = Picture24(124, 2835, 2835);
    Set32(file, kInfo + 56, type);
    // By default the offset points just past the pixels, where the insert below appends the
    // profile. It is file.size() before the insert, less the 14-byte file header, since it counts
    // from the info header.
    Set32(file, kInfo + 112, offset.value_or(static_cast<std::uint32_t>(file.size() - kInfo)));
    Set32(file, kInfo + 116, static_cast<std::uint32_t>(profile.size()));
    file.insert(file.end(), profile.begin(), profile.end());
    return file;
}

// Copies each char as one byte, so zero bytes survive when the string was built with an explicit
// length.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

TEST(BitmapMetadata, TheResolutionIsReadAsStored)
{
    const struct {
        const char* name;
        Bytes file;
        // The fields are signed: a stored 0xFFFFFFFF must read back as -1.
        std::int32_t x, y;
    } cases[] = {
        {"300 by 150 dots per inch", Picture24(40, 11811, 5906), 11811, 5906},
        {"none given", Picture24(40, 0, 0), 0, 0},
        {"a negative value, as stored", Picture24(40, 0xFFFFFFFF, 100), -1, 100},
        {"a version 5 header", Picture24(124, 3780, 3780), 3780, 3780},
        {"the OS/2 core header has no resolution", Picture24(12, 0, 0), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBitmap bitmap = LoadBytes(c.file);
        EXPECT_EQ(bitmap.PixelsPerMeterX(), c.x);
        EXPECT_EQ(bitmap.PixelsPerMeterY(), c.y);
    }
}

TEST(BitmapMetadata, OnlyVersionFourAndFiveHeadersHaveAColourSpace)
{
    Bytes v4 = Picture24(108, 0, 0);
    Set32(v4, kInfo + 56, LCS_sRGB);
    Bytes v5 = Picture24(124, 0, 0);
    Set32(v5, kInfo + 56, LCS_WINDOWS_COLOR_SPACE);
    // Headers of 40 and 56 bytes are too short to have a colour-space field, so both must give
    // nullopt.
    EXPECT_EQ(LoadBytes(Picture24(40, 0, 0)).ColorSpaceType(), std::nullopt);
    EXPECT_EQ(LoadBytes(Picture24(56, 0, 0)).ColorSpaceType(), std::nullopt);
    EXPECT_EQ(LoadBytes(v4).ColorSpaceType(), LCS_sRGB);
    EXPECT_EQ(LoadBytes(v5).ColorSpaceType(), LCS_WINDOWS_COLOR_SPACE);
    // Even with a colour space set, a 108-byte header ends before the profile fields at 112 and
    // 116.
    EXPECT_EQ(LoadBytes(v4).ColorProfile().kind, DibProfile::Kind::None) << "a version 4 header has no profile";
}

TEST(BitmapMetadata, AVersionFiveProfileIsReadAsStoredAndNeverOpened)
{
    // The explicit length of 28 keeps the bytes after the leading zeros, which the plain literal
    // alone would end at.
    const Bytes icc = Text(std::string("\0\0\x02\x30" "ADBE" "mntrRGB XYZ and more", 28));
    const struct {
        const char* name;
        Bytes file;
        DibProfile::Kind kind;
        Bytes data;
        // A linked profile fills only linkedName and an embedded one only data; the other field
        // must stay empty.
        std::string linkedName;
    } cases[] = {
        {"embedded: its bytes", WithProfile(PROFILE_EMBEDDED, icc), DibProfile::Kind::Embedded, icc, ""},
        {"linked: the file name up to its zero", WithProfile(PROFILE_LINKED, Text(std::string("C:\\icc\\scan.icc\0junk", 20))),
         DibProfile::Kind::Linked, {}, "C:\\icc\\scan.icc"},
        {"linked without a zero: every byte", WithProfile(PROFILE_LINKED, Text("/no/such/profile.icc")),
         DibProfile::Kind::Linked, {}, "/no/such/profile.icc"},
        {"an embedded profile past the end of the file is left out",
         WithProfile(PROFILE_EMBEDDED, icc, 0xFFFFFFF0u), DibProfile::Kind::Outside, {}, ""},
        {"a colour space that names no profile: the profile fields are not read",
         WithProfile(LCS_sRGB, icc), DibProfile::Kind::None, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBitmap bitmap = LoadBytes(c.file);
        EXPECT_EQ(bitmap.Width(), 2) << "the picture is read whatever its profile";
        EXPECT_EQ(bitmap.ColorProfile().kind, c.kind);
        EXPECT_EQ(bitmap.ColorProfile().data, c.data);
        EXPECT_EQ(bitmap.ColorProfile().linkedName, c.linkedName);
        // Picture24 fills every byte with 0x80, so the first pixel must read grey whatever the
        // profile's kind.
        EXPECT_EQ(PixelsOf(bitmap)[0][0], (Rgb{0x80, 0x80, 0x80}));
    }
}

TEST(BitmapMetadata, AProfileThatEndsOneBytePastTheFileIsLeftOut)
{
    const Bytes icc = Text("profile bytes");
    Bytes file = WithProfile(PROFILE_EMBEDDED, icc);
    // Dropping the last byte leaves the stated profile size one byte longer than what remains
    // after its offset, the smallest overrun there is.
    file.pop_back();
    EXPECT_EQ(LoadBytes(file).ColorProfile().kind, DibProfile::Kind::Outside);
}
