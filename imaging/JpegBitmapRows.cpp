#include "imaging/JpegBitmapRows.h"

#include "imaging/Bitmap.h"
#include "runtime/Exception.h"

#include <new>

namespace ruvelt {

const std::uint8_t* JpegStoredRows::Row(int y)
{
    return picture_.ScanLine(y);
}

const std::uint8_t* JpegConvertedRows::Row(int y)
{
    // Made at the first row, when libjpeg has already refused any width it
    // cannot encode.
    if (row_.empty()) {
        try {
            row_.resize(static_cast<std::size_t>(picture_.Width()) * 3);
        } catch (const std::bad_alloc&) {
            ThrowOutOfMemory();
        }
    }
    picture_.ReadRowBGR(y, row_.data());
    return row_.data();
}

} // namespace ruvelt
