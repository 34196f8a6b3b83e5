#include "imaging/PixelStore.h"

#include "runtime/Exception.h"

#include <cstdlib>

namespace ruvelt {

TPixelStore::TPixelStore(std::size_t size)
{
    if (size == 0)
        return;
    data_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!data_)
        ThrowOutOfMemory();
    size_ = size;
}

void TPixelStore::Free::operator()(std::uint8_t* p) const
{
    std::free(p);
}

} // namespace ruvelt
