#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ruvelt {

// Zero-filled memory for pixels or for the bytes of a run-length stream.
// It comes from calloc, so the pages that nothing writes to cost nothing: a
// short file that claims a huge picture keeps most of its store untouched.
class TPixelStore {
public:
    TPixelStore() = default;
    // Fails with "Out of memory" when the memory cannot be had.
    explicit TPixelStore(std::size_t size);

    std::uint8_t* Data() { return data_.get(); }
    const std::uint8_t* Data() const { return data_.get(); }
    std::size_t Size() const { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
};

} // namespace ruvelt
