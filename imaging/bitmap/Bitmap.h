#pragma once

#include "imaging/bitmap/BitmapShortfall.h"
#include "imaging/bitmap/DibTypes.h"
#include "imaging/graphic/Graphic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace ruvelt {

class TFileStream;

// A Windows bitmap: the header as read and a pixel store.
//
// Uncompressed and bit-field files keep the file's own layout in the store:
// bits per pixel, row stride padded to four bytes, bottom-up or top-down rows.
// Run-length files are decoded into a 24-bit blue-green-red store, bottom-up;
// pixels the run-length data never reaches are black.
class TBitmap final : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(TBitmap&&) noexcept;
    TBitmap& operator=(TBitmap&&) noexcept;

    int Width() const override;
    int Height() const override; // always positive

    // The bitmap reader. Fails with "Bitmap image is not valid" for a layout
    // the format does not define and for a pixel store that cannot be made
    // for the size the header claims; "Stream read error" for a file that
    // ends within its headers; "Out of memory" for memory besides the store.
    // Each failure's reason names the check that refused ("width 0").
    void LoadFromStream(TStream& stream) override;
    // LoadFromFile for a picture that is read once, by the encoder, on
    // several threads: the pixels of a 24-bit file that holds every byte of
    // its rows stay in the file, which stays open, and are read as
    // ReadStoredRows asks, so the whole picture is never copied into memory
    // first. Any other file is loaded as LoadFromFile loads it. The same
    // failures as LoadFromFile.
    void LoadFromFileLeavingRows(const std::string& fileName);
    // A 24-bit picture of the given blue-green-red rows (top first, width * 3
    // bytes each), held and drawn exactly as a loaded one is; "Out of memory"
    // when its store cannot be had.
    void AssignBgrRows(int width, int height, std::span<const std::uint8_t> bgr);
    // The preview: the whole bitmap scaled into dest by dropping and
    // repeating pixels (a 1-bit picture combines dropped pixels with AND, so
    // black lines survive a shrink). Only the pixels drawn are read, and only
    // when dest's size differs from the last drawing's.
    void Draw(TCanvas& canvas, const TRect& dest) override;

    // The header as read (for a run-length file, compression stays 1 or 2).
    int FileBitCount() const;
    std::uint32_t Compression() const;
    // The store's layout.
    int BitCount() const;
    bool TopDown() const;
    std::size_t Stride() const;
    std::span<const TRGBQuad> ColorTable() const;
    std::array<std::uint32_t, 3> Masks() const; // red, green, blue; bit fields only
    // Facts the header carries that the picture does not use, as read, for
    // whoever keeps a source's metadata: the resolution in pixels per metre
    // (0 when the header gives none); the colour-space type of a version 4
    // or 5 header (nothing for the older ones); the colour profile a
    // version 5 header names, never opened.
    std::int32_t PixelsPerMeterX() const;
    std::int32_t PixelsPerMeterY() const;
    std::optional<std::uint32_t> ColorSpaceType() const;
    const DibProfile& ColorProfile() const;
    // What the reader filled in where the file holds less than its header
    // promises (imaging/bitmap/BitmapShortfall.h); the picture is as the
    // window shows it either way.
    const BitmapShortfall& Shortfall() const;

    // Row y of the store (0 is the top row of the picture), in the store's
    // own layout.
    const std::uint8_t* ScanLine(int y) const;
    // The rows that hold bytes of the file, first to last - 1 (0 is the top
    // row), and how many bytes at the front of row y it supplied. The other
    // rows, and the rest of a row, are zero and need not be read.
    std::pair<int, int> SuppliedRows() const;
    std::size_t SuppliedBytes(int y) const;
    // True when the store already holds 24-bit blue-green-red rows, so the
    // bitmap can serve as its own 24-bit working copy.
    bool IsBGR24() const;
    // Row y (0 is the top row) as Width() blue-green-red triples, whatever the
    // store's format: colour-table lookup (indexes past the table are black),
    // 5-5-5 and bit-field channels widened to 8 bits, a fourth byte dropped.
    void ReadRowBGR(int y, std::uint8_t* out) const;
    // Gives back the memory of the top count rows, which may read as black
    // afterwards: for a picture read once from the top down and then
    // dropped, as the encoder reads its source.
    void ReleaseTopRows(int count);

    // Whether the pixels are still in the file (LoadFromFileLeavingRows).
    // Such a bitmap has no store: its rows come from ReadStoredRows, and the
    // store's other readers (ScanLine, ReadRowBGR, Draw) are not for it.
    bool RowsInFile() const;
    // Rows y to y + count - 1 (0 is the top row) of a bitmap whose pixels are
    // in its file, as the store would hold them, read into buffer (count *
    // Stride() bytes); rows[i] is set to row y + i. Several threads may read
    // at once. EReadError "Stream read error" when the read fails, or when
    // the file has become shorter since it was opened.
    void ReadStoredRows(int y, int count, std::uint8_t* buffer, const std::uint8_t** rows) const;

private:
    struct State;
    std::unique_ptr<State> state_;

    void Load(TStream& stream, std::unique_ptr<TFileStream> rowsFile);
};

} // namespace ruvelt
