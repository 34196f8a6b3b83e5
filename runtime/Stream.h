#pragma once

#include "runtime/system/Files.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ruvelt {

// A readable byte source with a position: a file on disk, or bytes already in
// memory (a fuzzer's input, a file read whole).
class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::uint64_t Size() const = 0;
    virtual std::uint64_t Position() const = 0;
    virtual void Seek(std::uint64_t position) = 0;

    std::uint64_t Remaining() const
    {
        const auto size = Size(), pos = Position();
        return pos < size ? size - pos : 0;
    }
    // Reads exactly count bytes or fails with "Stream read error".
    void ReadBuffer(void* buffer, std::size_t count);
    // Reads what is left, all of it.
    std::vector<std::uint8_t> ReadAll();
};

// A file opened for reading only. Only regular files open: a folder, a FIFO
// or a device fails like a missing file, with "Cannot open file NAME" and the
// name as given. Opening never blocks. On Windows nobody may write the file
// while it is open, and a file that another program holds open for writing
// fails the same way.
class TFileStream final : public TStream {
public:
    explicit TFileStream(const std::string& fileName);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::uint64_t Size() const override { return file_.Size(); }
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }
    // Up to count bytes from position on, fewer only at the end of the file,
    // as Read gives them, leaving the stream's position alone: several
    // threads may read at once.
    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t count)
    {
        return file_.ReadAt(position, buffer, count);
    }

private:
    system::ReadOnlyFile file_;
    std::uint64_t position_ = 0;
};

// Reads over bytes that someone else owns.
class TMemoryStream final : public TStream {
public:
    explicit TMemoryStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::uint64_t Size() const override { return bytes_.size(); }
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

} // namespace ruvelt
