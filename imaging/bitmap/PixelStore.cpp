#include "imaging/bitmap/PixelStore.h"

#include "runtime/Exception.h"
#include "runtime/LargeMemory.h"

#include <cstdlib>

namespace ruvelt {

PixelStore::PixelStore(std::size_t size, Filling filling)
{
    if (size == 0)
        return;
    // A large store that is filled whole goes on huge pages. One that is
    // not stays on small pages: on huge pages every first touch of a page,
    // a read as much as a write, takes 2 MiB, so a short file claiming a
    // huge picture would fill gigabytes as the preview samples it, and a
    // few bytes of run-length data as they are decoded.
    if (size >= kLargeMemoryFrom)
        data_ = std::unique_ptr<std::uint8_t, Free>(
            static_cast<std::uint8_t*>(MapLargeMemory(size, filling == Filling::Whole)), Free{size});
    else
        data_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!data_)
        Raise(Failure::OutOfMemory, "a pixel store of " + std::to_string(size) + " bytes");
    size_ = size;
}

void PixelStore::Discard(std::size_t offset, std::size_t length)
{
    DiscardLargeMemory(data_.get(), data_.get_deleter().mapped, offset, length);
}

void PixelStore::Free::operator()(std::uint8_t* p) const
{
    if (mapped != 0)
        UnmapLargeMemory(p, mapped);
    else
        std::free(p);
}

} // namespace ruvelt
