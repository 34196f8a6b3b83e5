#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>

namespace ruvelt {

// Little-endian numbers at offsets within a block of bytes: the one reader of
// numbers in files, for every format. Every read is checked: one that would
// reach past the block throws ByteReader::Overrun, which the reader of each
// file kind turns into its own failure (or into the end of playback).
class ByteReader {
public:
    // The same numbers at p, unchecked, for the inner loops over rows whose
    // length was checked once; the checked reads below use them too.
    static std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
    static std::uint32_t Le32(const std::uint8_t* p)
    {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

    struct Overrun : std::exception {
        const char* what() const noexcept override { return "read past the end of the data"; }
    };

    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // True when count bytes from offset lie within the block (no overflow).
    bool Holds(std::size_t offset, std::size_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    void Require(std::size_t offset, std::size_t count) const
    {
        if (!Holds(offset, count))
            throw Overrun();
    }
    // The count bytes from offset, as a reader of their own.
    ByteReader Sub(std::size_t offset, std::size_t count) const
    {
        Require(offset, count);
        return ByteReader(bytes_.subspan(offset, count));
    }
    std::span<const std::uint8_t> Span(std::size_t offset, std::size_t count) const
    {
        Require(offset, count);
        return bytes_.subspan(offset, count);
    }

    std::uint8_t U8(std::size_t offset) const
    {
        Require(offset, 1);
        return bytes_[offset];
    }
    std::uint16_t U16(std::size_t offset) const
    {
        Require(offset, 2);
        return Le16(bytes_.data() + offset);
    }
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) const
    {
        Require(offset, 4);
        return Le32(bytes_.data() + offset);
    }
    // A big-endian number, as PNG streams inside icons hold them.
    std::uint32_t U32BigEndian(std::size_t offset) const
    {
        Require(offset, 4);
        const std::uint8_t* p = bytes_.data() + offset;
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    float F32(std::size_t offset) const { return std::bit_cast<float>(U32(offset)); }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace ruvelt
