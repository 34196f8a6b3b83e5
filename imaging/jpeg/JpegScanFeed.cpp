#include "imaging/jpeg/JpegScanFeed.h"

#include "imaging/jpeg/JpegErrors.h"

#include <jerror.h>

namespace ruvelt {

namespace {

// libjpeg's internal interfaces (jpegint.h) as far as they are used here:
// the buffer mode a pass is started in, and the entropy coder's methods.
constexpr int kCrankDestination = 2; // JBUF_CRANK_DEST: from the saved coefficients

struct EntropyCoder {
    void (*startPass)(j_compress_ptr cinfo, boolean gatherStatistics);
    boolean (*encodeMcu)(j_compress_ptr cinfo, JBLOCKROW* blocks);
    void (*finishPass)(j_compress_ptr cinfo);
};

boolean EncodeMcu(j_compress_ptr cinfo, JBLOCKROW* blocks)
{
    return reinterpret_cast<EntropyCoder*>(cinfo->entropy)->encodeMcu(cinfo, blocks);
}

// The block rows of the scan's components in the current iMCU row.
JBLOCKARRAY RowsOf(j_compress_ptr cinfo, jvirt_barray_ptr* arrays, const jpeg_component_info& component,
                   JDIMENSION row)
{
    const auto rows = static_cast<JDIMENSION>(component.v_samp_factor);
    return cinfo->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(cinfo), arrays[component.component_index],
                                          row * rows, rows, FALSE);
}

} // namespace

void JpegScanFeed::Install(jpeg_compress_struct& cinfo, jvirt_barray_ptr* arrays)
{
    pub_.startPass = StartPass;
    pub_.compressData = CompressData;
    arrays_ = arrays;
    cinfo.coef = reinterpret_cast<jpeg_c_coef_controller*>(&pub_);
}

void JpegScanFeed::StartPass(j_compress_ptr cinfo, int mode)
{
    if (mode != kCrankDestination)
        FailWithCode(reinterpret_cast<j_common_ptr>(cinfo), JERR_BAD_BUFFER_MODE);
    auto& feed = *reinterpret_cast<JpegScanFeed*>(cinfo->coef);
    feed.row_ = 0;
    feed.StartRow(cinfo);
}

// An interleaved scan's iMCU row is one row of MCUs; a scan of one
// component has as many as the component's vertical sampling factor, and
// at the bottom only the block rows that are left.
void JpegScanFeed::StartRow(j_compress_ptr cinfo)
{
    if (cinfo->comps_in_scan > 1)
        mcuRows_ = 1;
    else if (row_ < cinfo->total_iMCU_rows - 1)
        mcuRows_ = cinfo->cur_comp_info[0]->v_samp_factor;
    else
        mcuRows_ = cinfo->cur_comp_info[0]->last_row_height;
    mcuRow_ = 0;
    mcuColumn_ = 0;
}

// One iMCU row a call; FALSE when the entropy coder's output suspends, to
// go on from the same MCU at the next call.
boolean JpegScanFeed::CompressData(j_compress_ptr cinfo, JSAMPIMAGE)
{
    auto& feed = *reinterpret_cast<JpegScanFeed*>(cinfo->coef);
    if (!(cinfo->comps_in_scan == 1 ? feed.FeedOneComponent(cinfo) : feed.FeedInterleaved(cinfo)))
        return FALSE;
    ++feed.row_;
    feed.StartRow(cinfo);
    return TRUE;
}

// Each MCU is one block: a row's blocks go over one after the other.
boolean JpegScanFeed::FeedOneComponent(j_compress_ptr cinfo)
{
    const JBLOCKARRAY rows = RowsOf(cinfo, arrays_, *cinfo->cur_comp_info[0], row_);
    const JDIMENSION columns = cinfo->MCUs_per_row;
    for (; mcuRow_ < mcuRows_; ++mcuRow_, mcuColumn_ = 0) {
        const JBLOCKROW blocks = rows[mcuRow_];
        for (; mcuColumn_ < columns; ++mcuColumn_) {
            JBLOCKROW block = blocks + mcuColumn_;
            if (!EncodeMcu(cinfo, &block))
                return FALSE;
        }
    }
    return TRUE;
}

// Each MCU takes blocks of every component of the scan, a fixed pattern of
// them from the MCU's first column on, laid out once a row. Past the
// picture's right and bottom edges its blocks are dummies: AC zero, the DC
// that of the block before, as libjpeg makes them.
boolean JpegScanFeed::FeedInterleaved(j_compress_ptr cinfo)
{
    const JDIMENSION lastColumn = cinfo->MCUs_per_row - 1;
    const bool lastRow = row_ == cinfo->total_iMCU_rows - 1;
    JBLOCKROW rowOf[C_MAX_BLOCKS_IN_MCU]; // of each block of an MCU
    JDIMENSION step[C_MAX_BLOCKS_IN_MCU], offset[C_MAX_BLOCKS_IN_MCU];
    int blocks = 0;
    bool dummiesBelow = false;
    for (int ci = 0; ci < cinfo->comps_in_scan; ++ci) {
        const jpeg_component_info& component = *cinfo->cur_comp_info[ci];
        const JBLOCKARRAY rows = RowsOf(cinfo, arrays_, component, row_);
        for (int y = 0; y < component.MCU_height; ++y) {
            if (lastRow && y >= component.last_row_height)
                dummiesBelow = true;
            for (int x = 0; x < component.MCU_width; ++x, ++blocks) {
                rowOf[blocks] = rows[y];
                step[blocks] = static_cast<JDIMENSION>(component.MCU_width);
                offset[blocks] = static_cast<JDIMENSION>(x);
            }
        }
    }
    for (; mcuColumn_ < cinfo->MCUs_per_row; ++mcuColumn_) {
        JBLOCKROW mcu[C_MAX_BLOCKS_IN_MCU];
        if (mcuColumn_ < lastColumn && !dummiesBelow)
            for (int block = 0; block < blocks; ++block)
                mcu[block] = rowOf[block] + mcuColumn_ * step[block] + offset[block];
        else
            EdgeMcu(cinfo, mcu);
        if (!EncodeMcu(cinfo, mcu))
            return FALSE;
    }
    return TRUE;
}

// An MCU at the right or bottom edge, block by block.
void JpegScanFeed::EdgeMcu(j_compress_ptr cinfo, JBLOCKROW* mcu)
{
    const bool lastColumn = mcuColumn_ == cinfo->MCUs_per_row - 1;
    const bool lastRow = row_ == cinfo->total_iMCU_rows - 1;
    int block = 0;
    for (int ci = 0; ci < cinfo->comps_in_scan; ++ci) {
        const jpeg_component_info& component = *cinfo->cur_comp_info[ci];
        const JBLOCKARRAY rows = RowsOf(cinfo, arrays_, component, row_);
        const JDIMENSION first = mcuColumn_ * static_cast<JDIMENSION>(component.MCU_width);
        const int real = lastColumn ? component.last_col_width : component.MCU_width;
        for (int y = 0; y < component.MCU_height; ++y) {
            int x = 0;
            if (!lastRow || y < component.last_row_height)
                for (; x < real; ++x)
                    mcu[block++] = rows[y] + first + x;
            for (; x < component.MCU_width; ++x, ++block) {
                mcu[block] = &dummies_[block];
                mcu[block][0][0] = mcu[block - 1][0][0];
            }
        }
    }
}

} // namespace ruvelt
