/*
 * Gathers libjpeg's compressed output in memory. libjpeg writes into the destination's fixed
 * buffer; each time the buffer fills, all of it is appended to data and the buffer is reset. At
 * the end, only the part actually written is appended. InstallDestination sets the three callbacks
 * and must run before compression starts.
 */
#include "imaging/JpegDestination.h"

#include "imaging/JpegErrors.h"

#include <new>

namespace ruvelt {

namespace {

JpegMemoryDestination& Destination(j_compress_ptr cinfo)
{
    // This relies on pub sitting at the start of JpegMemoryDestination, since InstallDestination
    // points dest at pub.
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
    destination.pub.free_in_buffer = JpegMemoryDestination::BufferSize;
}

boolean EmptyBuffer(j_compress_ptr cinfo)
{
    Append(cinfo, JpegMemoryDestination::BufferSize);
    Restart(cinfo);
    // TRUE tells libjpeg the whole buffer is free again.
    return TRUE;
}

void Finish(j_compress_ptr cinfo)
{
    // Only the bytes written: BufferSize minus what is still free.
    Append(cinfo, JpegMemoryDestination::BufferSize - Destination(cinfo).pub.free_in_buffer);
}

} // namespace

void InstallDestination(jpeg_compress_struct& cinfo, JpegMemoryDestination& destination)
{
    destination.pub.init_destination = Restart;
    destination.pub.empty_output_buffer = EmptyBuffer;
    destination.pub.term_destination = Finish;
    cinfo.dest = &destination.pub;
}

} // namespace ruvelt
