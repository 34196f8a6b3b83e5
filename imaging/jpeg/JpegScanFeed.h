#pragma once

// The coefficients of one scan's compression, fed to libjpeg's entropy
// coder.
//
// jpeg_write_coefficients reads the arrays through a coefficient
// controller of its own, made for any layout of blocks, which builds each
// MCU's list of blocks anew: for a scan of one component, whose MCU is one
// block, it costs more than the coding of most blocks. This controller
// takes its place (libjpeg's internal interface, jpegint.h, which
// jpeglib.h leaves opaque): the same blocks in the same order, the same
// dummy blocks at the right and bottom edges of an interleaved scan, so
// the same bytes; a scan of one component hands the blocks of each row
// over one after the other.

#include <cstdio>

#include <jpeglib.h>

namespace ruvelt {

class JpegScanFeed {
public:
    // Takes the place of cinfo's coefficient controller. Call after
    // jpeg_write_coefficients(&cinfo, arrays) and before
    // jpeg_finish_compress; this object and the arrays must outlive the
    // compression's passes. libjpeg-guarded (JpegErrors.h).
    void Install(jpeg_compress_struct& cinfo, jvirt_barray_ptr* arrays);

private:
    // libjpeg's struct jpeg_c_coef_controller, first member.
    struct Controller {
        void (*startPass)(j_compress_ptr cinfo, int mode);
        boolean (*compressData)(j_compress_ptr cinfo, JSAMPIMAGE input);
    };

    static void StartPass(j_compress_ptr cinfo, int mode);
    static boolean CompressData(j_compress_ptr cinfo, JSAMPIMAGE input);
    boolean FeedOneComponent(j_compress_ptr cinfo);
    boolean FeedInterleaved(j_compress_ptr cinfo);
    void EdgeMcu(j_compress_ptr cinfo, JBLOCKROW* mcu);
    void StartRow(j_compress_ptr cinfo);

    Controller pub_{}; // first member: libjpeg's coef pointer is ours as well
    jvirt_barray_ptr* arrays_ = nullptr;
    JDIMENSION row_ = 0;        // the iMCU row being fed
    int mcuRows_ = 0;           // its rows of MCUs
    int mcuRow_ = 0;            // where a suspended feed resumes
    JDIMENSION mcuColumn_ = 0;
    JBLOCK dummies_[C_MAX_BLOCKS_IN_MCU] = {};
};

} // namespace ruvelt
