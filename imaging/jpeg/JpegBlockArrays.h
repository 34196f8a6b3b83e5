#pragma once

// libjpeg's whole-picture coefficient arrays, held in memory of our own.
//
// A progressive encoding keeps the coefficients of the whole picture, about
// three bytes a pixel, in arrays that libjpeg asks its memory manager for.
// Its own manager takes them from malloc, in 4 KiB pages that each cost a
// page fault when the first pass fills them: for a large picture a good part
// of the whole encoding. Here they sit in one mapping on huge pages
// (runtime/LargeMemory.h) instead; libjpeg sees the same rows either way.
// The same arrays can be filled by compressions of stripes of the picture
// and read by compressions of its single scans, on other threads
// (JpegStripes.h, JpegScans.h).

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace ruvelt {

class JpegBlockArrays {
public:
    JpegBlockArrays() = default;
    ~JpegBlockArrays();
    JpegBlockArrays(const JpegBlockArrays&) = delete;
    JpegBlockArrays& operator=(const JpegBlockArrays&) = delete;

    // Takes over the coefficient arrays of cinfo, whose encoding must end
    // before this object does. Call after jpeg_create_compress; uses
    // cinfo.client_data. The arrays honour max_memory_to_use: past it, and
    // when the mapping cannot be had, libjpeg fails with JERR_OUT_OF_MEMORY.
    void Install(jpeg_compress_struct& cinfo);

    // Gives cinfo, the compression of a stripe of owner's picture that
    // starts at MCU row firstMcuRow, owner's arrays from that row on as its
    // own, so that the stripe's coefficients land where the whole picture's
    // compression keeps them. owner's arrays must be in place (its
    // jpeg_start_compress done) and outlive the stripe's encoding; stripes
    // of different rows may be encoded at once. Call after
    // jpeg_create_compress on cinfo; uses cinfo.client_data.
    void InstallStripe(jpeg_compress_struct& cinfo, JpegBlockArrays& owner, JDIMENSION firstMcuRow);

    // The arrays' handles in component order, as jpeg_write_coefficients
    // takes them; valid once the encoding has asked for its arrays.
    jvirt_barray_ptr* Handles() { return handles_; }

    // Lets reader, another compression of the same picture, read the arrays
    // through its own memory manager, once they are filled: any number of
    // readers at once, on any threads, none writing. Call after
    // jpeg_create_compress on reader; uses reader.client_data.
    void Lend(jpeg_compress_struct& reader);

private:
    struct Array {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rows = 0;
        JDIMENSION rowsPerAccess = 1;      // the rows of one row of MCUs
        JBLOCKARRAY rowPointers = nullptr; // set when realized
    };

    static JpegBlockArrays& Of(j_common_ptr cinfo);
    static jvirt_barray_ptr Request(j_common_ptr cinfo, int poolId, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION maxAccess);
    static void Realize(j_common_ptr cinfo);
    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION rows,
                              boolean writable);

    Array* Ours(jvirt_barray_ptr array);
    void MapArrays(j_common_ptr cinfo);
    void PlaceInOwner(j_common_ptr cinfo, Array& array, int index);

    // libjpeg's own methods, for arrays that are not ours.
    decltype(jpeg_memory_mgr::request_virt_barray) request_ = nullptr;
    decltype(jpeg_memory_mgr::realize_virt_arrays) realize_ = nullptr;
    decltype(jpeg_memory_mgr::access_virt_barray) access_ = nullptr;

    JpegBlockArrays* owner_ = nullptr; // for a stripe: the arrays its rows lie in
    JDIMENSION firstMcuRow_ = 0;
    Array arrays_[MAX_COMPONENTS];
    jvirt_barray_ptr handles_[MAX_COMPONENTS] = {};
    int count_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

} // namespace ruvelt
