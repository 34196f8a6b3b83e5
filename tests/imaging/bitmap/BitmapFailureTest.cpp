/*
 * Checks that every case from FailureCases() fails to load. Each failure must throw the exception
 * class its Kind names, with that kind's message. A fresh bitmap must stay empty, and one already
 * holding a 3 x 2 24-bit picture must keep its size, depth and pixels. IsOfKind maps each Kind to
 * its exception class by dynamic_cast.
 */
#include "imaging/bitmap/Bitmap.h"

#include "runtime/Exception.h"
#include "tests/imaging/bitmap/BitmapFailureCases.h"
#include "tests/imaging/bitmap/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

bool IsOfKind(const Exception& e, Kind kind)
{
    switch (kind) {
    case Kind::Read: return dynamic_cast<const EReadError*>(&e) != nullptr;
    case Kind::Invalid: return dynamic_cast<const EInvalidGraphic*>(&e) != nullptr;
    }
    return false;
}

} // namespace

TEST(BitmapReaderFailure, EachFaultHasItsKindAndMessage)
{
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        try {
            LoadBytes(bitmap, c.file);
            ADD_FAILURE() << "loaded as " << bitmap.Width() << " x " << bitmap.Height();
        } catch (const Exception& e) {
            // ClassName puts the class actually thrown into the failure message when it is not the
            // one the case's kind names.
            EXPECT_TRUE(IsOfKind(e, c.kind)) << e.ClassName();
            EXPECT_EQ(e.Message(), MessageOf(c.kind));
        }
        // Runs whether or not the load threw, so a case that loads also fails here unless it left
        // the bitmap empty.
        EXPECT_TRUE(bitmap.Empty());
    }
}

TEST(BitmapReaderFailure, KeepsThePictureItHeld)
{
    const auto pixel = [](int x, int y) { return Rgb{std::uint8_t(x * 40), std::uint8_t(y * 90), 7}; };
    const Bytes first = Bmp24(3, 2, pixel);
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = LoadBytes(first);
        const Picture before = PixelsOf(bitmap);
        // The loop body reloads the good picture on each pass, so every case starts from the same
        // held picture.
        EXPECT_ANY_THROW(LoadBytes(bitmap, c.file));
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(bitmap.BitCount(), 24);
        EXPECT_EQ(PixelsOf(bitmap), before);
    }
}
