#include "imaging/PixelStore.h"

#include "runtime/Exception.h"
#include "runtime/LargeMemory.h"

#include <cstdlib>

namespace ruvelt {

TPixelStore::TPixelStore(std::size_t size)
{
    if (size == 0)
        return;
    // A picture's store is filled in one read: large ones on huge pages.
    if (size >= LargeMemoryFrom)
        data_ = std::unique_ptr<std::uint8_t, Free>(static_cast<std::uint8_t*>(MapLargeMemory(size)), Free{size});
    else
        data_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!data_)
        ThrowOutOfMemory();
    size_ = size;
}

void TPixelStore::Discard(std::size_t offset, std::size_t length)
{
    DiscardLargeMemory(data_.get(), data_.get_deleter().mapped, offset, length);
}

void TPixelStore::Free::operator()(std::uint8_t* p) const
{
    if (mapped != 0)
        UnmapLargeMemory(p, mapped);
    else
        std::free(p);
}

} // namespace ruvelt
