#include "imaging/Bitmap.h"
#include "imaging/JpegEncoder.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

using namespace ruvelt;

namespace {

// Pictures up to this many pixels are also encoded, as Convert does; larger
// ones cost the fuzzer more time than they add paths.
constexpr long long kMaxEncodedPixels = 1 << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::LoadAndDraw<TBitmap>(data, size, [](const TBitmap& bitmap) {
        // Every row of a picture of sensible size, else the first and last:
        // the conversion to 24 bits reads rows this way.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.Width()) * 3);
        const long long pixels = static_cast<long long>(bitmap.Width()) * bitmap.Height();
        const int step = pixels <= (1 << 22) ? 1 : (bitmap.Height() > 1 ? bitmap.Height() - 1 : 1);
        for (int y = 0; y < bitmap.Height(); y += step)
            bitmap.ReadRowBGR(y, row.data());
        if (pixels > 0 && pixels <= kMaxEncodedPixels) {
            try {
                EncodeProgressiveJpeg(bitmap, 100);
            } catch (const Exception&) {
            }
        }
    });
    return 0;
}
