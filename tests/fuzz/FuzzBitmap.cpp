#include "imaging/Bitmap.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

using namespace ruvelt;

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
    });
    return 0;
}
