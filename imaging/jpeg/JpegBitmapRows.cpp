/*
 * Three row sources hand libjpeg 24-bit blue-green-red rows of a TBitmap. One points straight into
 * its store, one reads rows from its file into a per-thread buffer, and one converts rows one at a
 * time. Copies that ForAnotherThread makes of the stored and converted sources carry no release
 * target, so only the original gives rows back in Taken.
 */
#include "imaging/jpeg/JpegBitmapRows.h"

#include "imaging/bitmap/Bitmap.h"
#include "runtime/Exception.h"

#include <new>

namespace ruvelt {

const std::uint8_t* JpegStoredRows::Row(int y)
{
    return picture_.ScanLine(y);
}

int JpegStoredRows::Rows(int y, int count, const std::uint8_t** rows)
{
    for (int i = 0; i < count; ++i)
        rows[i] = picture_.ScanLine(y + i);
    return count;
}

void JpegStoredRows::Taken(int y)
{
    if (release_)
        release_->ReleaseTopRows(y);
}

std::unique_ptr<JpegRowSource> JpegStoredRows::ForAnotherThread() const
{
    return std::make_unique<JpegStoredRows>(picture_);
}

const std::uint8_t* JpegFileRows::Row(int y)
{
    const std::uint8_t* row = nullptr;
    // A single row goes through Rows, so its pointer stays valid only until this thread's next
    // read.
    Rows(y, 1, &row);
    return row;
}

int JpegFileRows::Rows(int y, int count, const std::uint8_t** rows)
{
    // Given back when the thread ends, with the encoding's threads.
    thread_local std::vector<std::uint8_t> buffer;
    // The buffer only grows, so it ends at the largest request. For example, a 3000-byte stride
    // read 16 rows at a time takes 48000 bytes.
    const std::size_t bytes = picture_.Stride() * static_cast<std::size_t>(count);
    if (buffer.size() < bytes) {
        try {
            buffer.resize(bytes);
        } catch (const std::bad_alloc&) {
            Raise(Failure::OutOfMemory, "rows read from the file");
        }
    }
    picture_.ReadStoredRows(y, count, buffer.data(), rows);
    return count;
}

std::unique_ptr<JpegRowSource> JpegFileRows::ForAnotherThread() const
{
    return std::make_unique<JpegFileRows>(picture_);
}

const std::uint8_t* JpegConvertedRows::Row(int y)
{
    // Made at the first row, when libjpeg has already refused any width it
    // cannot encode.
    if (row_.empty()) {
        try {
            // The buffer holds one row of width x 3 bytes and is reused for every row, so each
            // returned pointer lasts until the next call.
            row_.resize(static_cast<std::size_t>(picture_.Width()) * 3);
        } catch (const std::bad_alloc&) {
            Raise(Failure::OutOfMemory, "a row of the 24-bit copy");
        }
    }
    picture_.ReadRowBGR(y, row_.data());
    return row_.data();
}

void JpegConvertedRows::Taken(int y)
{
    if (release_)
        release_->ReleaseTopRows(y);
}

std::unique_ptr<JpegRowSource> JpegConvertedRows::ForAnotherThread() const
{
    return std::make_unique<JpegConvertedRows>(picture_);
}

} // namespace ruvelt
