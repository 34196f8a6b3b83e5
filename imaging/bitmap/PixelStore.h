#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ruvelt {

// Zero-filled memory for pixels or for the bytes of a run-length stream.
// The pages that nothing writes to cost nothing: a short file that claims a
// huge picture keeps most of its store untouched.
class PixelStore {
public:
    // Whether every byte is written, front to back, before any is read (a
    // read that fills the whole store), or parts stay untouched (a short
    // file, run-length data that writes here and there).
    enum class Filling { Whole, Partial };

    PixelStore() = default;
    // Fails with "Out of memory" when the memory cannot be had.
    explicit PixelStore(std::size_t size, Filling filling = Filling::Whole);

    std::uint8_t* Data() { return data_.get(); }
    const std::uint8_t* Data() const { return data_.get(); }
    std::size_t Size() const { return size_; }
    // Gives back the memory of the bytes [offset, offset + length) as far as
    // whole pages of a large store lie within; they read as zero afterwards.
    void Discard(std::size_t offset, std::size_t length);

private:
    struct Free {
        Free() : mapped(0) {}
        explicit Free(std::size_t length) : mapped(length) {}
        void operator()(std::uint8_t* p) const;
        std::size_t mapped; // the length of a mapping, 0 for calloc's memory
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
};

} // namespace ruvelt
