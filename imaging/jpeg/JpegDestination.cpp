#include "imaging/jpeg/JpegDestination.h"

#include "imaging/jpeg/JpegErrors.h"

#include <algorithm>
#include <new>

namespace ruvelt {

namespace {

JpegMemoryDestination& Destination(j_compress_ptr cinfo)
{
    return *reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
}

void Append(j_compress_ptr cinfo, std::size_t count)
{
    JpegMemoryDestination& destination = Destination(cinfo);
    bool grown = true;
    try {
        destination.data.insert(destination.data.end(), destination.buffer, destination.buffer + count);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Outside the handler: the jump must not leave a caught exception behind.
    if (!grown)
        FailMemoryStreamGrow(reinterpret_cast<j_common_ptr>(cinfo));
}

void Restart(j_compress_ptr cinfo)
{
    JpegMemoryDestination& destination = Destination(cinfo);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = JpegMemoryDestination::kBufferSize;
}

// Room for a byte a pixel, which photographs stay well below at any quality,
// asked for once before the first byte: the pages that no byte reaches are
// never touched, so the reserve costs address space, not memory, and the
// data is neither copied nor grown on the way. Past the reserve it grows as
// a vector does, by doubling. Without room for the reserve, it grows from
// nothing, and fails only when a byte really has nowhere to go.
void Reserve(j_compress_ptr cinfo)
{
    constexpr std::uint64_t kMost = std::uint64_t{64} << 20;
    const std::uint64_t pixels = std::uint64_t{cinfo->image_width} * cinfo->image_height;
    try {
        Destination(cinfo).data.reserve(static_cast<std::size_t>(std::min(pixels, kMost)));
    } catch (const std::bad_alloc&) {
    }
}

void Begin(j_compress_ptr cinfo)
{
    Reserve(cinfo);
    Restart(cinfo);
}

boolean EmptyBuffer(j_compress_ptr cinfo)
{
    Append(cinfo, JpegMemoryDestination::kBufferSize);
    Restart(cinfo);
    return TRUE;
}

void Finish(j_compress_ptr cinfo)
{
    Append(cinfo, JpegMemoryDestination::kBufferSize - Destination(cinfo).pub.free_in_buffer);
}

void RestartNull(j_compress_ptr cinfo)
{
    auto& destination = *reinterpret_cast<JpegNullDestination*>(cinfo->dest);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = sizeof destination.buffer;
}

boolean EmptyNull(j_compress_ptr cinfo)
{
    RestartNull(cinfo);
    return TRUE;
}

void FinishNull(j_compress_ptr) {}

} // namespace

void InstallNullDestination(jpeg_compress_struct& cinfo, JpegNullDestination& destination)
{
    destination.pub.init_destination = RestartNull;
    destination.pub.empty_output_buffer = EmptyNull;
    destination.pub.term_destination = FinishNull;
    cinfo.dest = &destination.pub;
}

void InstallDestination(jpeg_compress_struct& cinfo, JpegMemoryDestination& destination)
{
    destination.pub.init_destination = Begin;
    destination.pub.empty_output_buffer = EmptyBuffer;
    destination.pub.term_destination = Finish;
    cinfo.dest = &destination.pub;
}

} // namespace ruvelt
