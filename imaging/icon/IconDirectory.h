#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ruvelt {

// One image of an icon file: where its bytes lie and what its own header
// (not the directory's often-zero fields) says of its size and depth.
struct IconEntry {
    enum class Form { Dib, Png };
    Form form = Form::Dib;
    std::size_t offset = 0; // within the file
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The largest PNG entry accepted; icons stop at 256 x 256 in practice.
inline constexpr std::uint64_t kMaxIconPngPixels = 1024 * 1024;

// Reads the six-byte header and the directory, and checks every entry: its
// bytes lie within the file and its header is one that can be drawn. A file
// shorter than the header fails with "Stream read error"; a type above 1, no
// entry, or an entry that fails a check with "Icon image is not valid".
std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> file);

// The entry's own check before it is shown: libpng must accept a PNG
// entry's header. Fails with "Icon image is not valid".
void CheckShownEntry(std::span<const std::uint8_t> file, const IconEntry& entry);

// The entry shown at size x size on a true-colour display: the one whose size
// is closest, then the deepest colour, then the larger, then the first.
std::size_t PickIconEntry(const std::vector<IconEntry>& entries, int size);

} // namespace ruvelt
