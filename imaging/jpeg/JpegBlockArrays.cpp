#include "imaging/jpeg/JpegBlockArrays.h"

#include "imaging/jpeg/JpegErrors.h"
#include "runtime/LargeMemory.h"

#include <algorithm>
#include <cstdint>

#include <jerror.h>

namespace ruvelt {

JpegBlockArrays::~JpegBlockArrays()
{
    UnmapLargeMemory(mapping_, mappingSize_);
}

void JpegBlockArrays::Install(jpeg_compress_struct& cinfo)
{
    jpeg_memory_mgr& mem = *cinfo.mem;
    request_ = mem.request_virt_barray;
    realize_ = mem.realize_virt_arrays;
    access_ = mem.access_virt_barray;
    mem.request_virt_barray = Request;
    mem.realize_virt_arrays = Realize;
    mem.access_virt_barray = Access;
    cinfo.client_data = this;
}

void JpegBlockArrays::InstallStripe(jpeg_compress_struct& cinfo, JpegBlockArrays& owner, JDIMENSION firstMcuRow)
{
    Install(cinfo);
    owner_ = &owner;
    firstMcuRow_ = firstMcuRow;
}

void JpegBlockArrays::Lend(jpeg_compress_struct& reader)
{
    reader.mem->access_virt_barray = Access;
    reader.client_data = this;
}

JpegBlockArrays& JpegBlockArrays::Of(j_common_ptr cinfo)
{
    return *static_cast<JpegBlockArrays*>(cinfo->client_data);
}

JpegBlockArrays::Array* JpegBlockArrays::Ours(jvirt_barray_ptr array)
{
    for (int i = 0; i < count_; ++i)
        if (reinterpret_cast<jvirt_barray_ptr>(&arrays_[i]) == array)
            return &arrays_[i];
    return nullptr;
}

// Only noted here; the memory comes in Realize, when every array is known.
// The arrays are zero-filled, so pre_zero needs nothing.
jvirt_barray_ptr JpegBlockArrays::Request(j_common_ptr cinfo, int poolId, boolean preZero, JDIMENSION blocksPerRow,
                                          JDIMENSION rows, JDIMENSION maxAccess)
{
    JpegBlockArrays& self = Of(cinfo);
    if (poolId != JPOOL_IMAGE || self.count_ == MAX_COMPONENTS || self.mapping_)
        return self.request_(cinfo, poolId, preZero, blocksPerRow, rows, maxAccess);
    Array& array = self.arrays_[self.count_++];
    array.blocksPerRow = blocksPerRow;
    array.rows = rows;
    array.rowsPerAccess = maxAccess > 0 ? maxAccess : 1;
    if (self.owner_)
        self.PlaceInOwner(cinfo, array, self.count_ - 1);
    self.handles_[self.count_ - 1] = reinterpret_cast<jvirt_barray_ptr>(&array);
    return self.handles_[self.count_ - 1];
}

void JpegBlockArrays::Realize(j_common_ptr cinfo)
{
    JpegBlockArrays& self = Of(cinfo);
    self.realize_(cinfo);
    if (self.count_ > 0 && !self.mapping_ && !self.owner_)
        self.MapArrays(cinfo);
}

// One mapping: the row pointers of every array, then the blocks. libjpeg
// fills the arrays one row of MCUs at a time, that row in every array, so
// the blocks lie in that order: row of MCUs after row of MCUs, each with its
// rows of every array. The memory then fills from the front, one huge page
// after the other, rather than a page at a time in each array at once.
// The blocks start on a page, so every block is as aligned as libjpeg's
// SIMD code wants.
void JpegBlockArrays::MapArrays(j_common_ptr cinfo)
{
    std::uint64_t pointers = 0, blocks = 0;
    for (int i = 0; i < count_; ++i) {
        pointers += arrays_[i].rows;
        blocks += std::uint64_t{arrays_[i].rows} * arrays_[i].blocksPerRow;
    }
    const std::uint64_t blocksStart = (pointers * sizeof(JBLOCKROW) + 4095) / 4096 * 4096;
    // At most 10 arrays of 2^32 by 2^32 blocks: no wrap in 64 bits before
    // the comparisons below.
    const std::uint64_t size = blocksStart + blocks * sizeof(JBLOCK);
    const long bound = cinfo->mem->max_memory_to_use;
    if (size > SIZE_MAX || (bound > 0 && size > static_cast<std::uint64_t>(bound)))
        FailWithCode(cinfo, JERR_OUT_OF_MEMORY);
    void* memory = MapLargeMemory(static_cast<std::size_t>(size));
    if (!memory)
        FailWithCode(cinfo, JERR_OUT_OF_MEMORY);
    mapping_ = memory;
    mappingSize_ = static_cast<std::size_t>(size);

    auto* rowPointer = static_cast<JBLOCKROW*>(memory);
    for (int i = 0; i < count_; ++i) {
        arrays_[i].rowPointers = rowPointer;
        rowPointer += arrays_[i].rows;
    }
    auto* block = reinterpret_cast<JBLOCKROW>(static_cast<std::uint8_t*>(memory) + blocksStart);
    for (std::uint64_t first = 0, placed = 0; placed < pointers; ++first) {
        for (int i = 0; i < count_; ++i) {
            Array& array = arrays_[i];
            const std::uint64_t from = first * array.rowsPerAccess;
            const std::uint64_t to = std::min<std::uint64_t>(from + array.rowsPerAccess, array.rows);
            for (std::uint64_t row = from; row < to; ++row, ++placed) {
                array.rowPointers[row] = block;
                block += array.blocksPerRow;
            }
        }
    }
}

// A stripe's array is the owner's array of the same component from the
// stripe's first row on; it must fit there, as it does for a stripe of the
// owner's picture.
void JpegBlockArrays::PlaceInOwner(j_common_ptr cinfo, Array& array, int index)
{
    if (index >= owner_->count_)
        FailWithCode(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    const Array& whole = owner_->arrays_[index];
    const std::uint64_t first = std::uint64_t{firstMcuRow_} * whole.rowsPerAccess;
    if (!whole.rowPointers || whole.blocksPerRow != array.blocksPerRow ||
        whole.rowsPerAccess != array.rowsPerAccess || first + array.rows > whole.rows)
        FailWithCode(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    array.rowPointers = whole.rowPointers + first;
}

JBLOCKARRAY JpegBlockArrays::Access(j_common_ptr cinfo, jvirt_barray_ptr handle, JDIMENSION startRow,
                                    JDIMENSION rows, boolean writable)
{
    JpegBlockArrays& self = Of(cinfo);
    Array* array = self.Ours(handle);
    if (!array)
        return self.access_(cinfo, handle, startRow, rows, writable);
    if (!array->rowPointers)
        FailWithCode(cinfo, JERR_VIRTUAL_BUG);
    if (startRow > array->rows || rows > array->rows - startRow)
        FailWithCode(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    return array->rowPointers + startRow;
}

} // namespace ruvelt
