#include "imaging/PixelStore.h"

#include "runtime/Exception.h"
#include "runtime/LargeMemory.h"

#include <cstdlib>

namespace ruvelt {

TPixelStore::TPixelStore(std::size_t size, Filling filling)
{
    if (size == 0)
        return;
    // A store filled in one read goes on huge pages when large. A scattered
    // one stays on small pages, or a few bytes of run-length data could
    // touch gigabytes, one huge page per write.
    if (size >= LargeMemoryFrom)
        data_ = std::unique_ptr<std::uint8_t, Free>(
            static_cast<std::uint8_t*>(MapLargeMemory(size, filling == Filling::InOrder)), Free{size});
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
