#include "imaging/bitmap/Bitmap.h"

#include "imaging/bitmap/BitmapPreview.h"
#include "imaging/bitmap/DibHeader.h"
#include "imaging/bitmap/PixelStore.h"
#include "imaging/bitmap/RowConverter.h"
#include "imaging/bitmap/RunLength.h"
#include "runtime/Exception.h"
#include "runtime/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <limits>

namespace ruvelt {

namespace {

struct BitmapData {
    DibHeader header;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0; // of the store: 24 for a run-length picture
    std::size_t stride = 0;
    PixelStore pixels;
    // The bytes at the front of the store that the file supplied; rows
    // wholly beyond them are zero and are read from blankRow instead, since
    // even reading a page of the store that was never written takes memory.
    std::size_t supplied = 0;
    PixelStore blankRow;
    // With the pixels left in the file (LoadFromFileLeavingRows): the open
    // file and where its pixels start; there is no store then.
    std::unique_ptr<TFileStream> rowsFile;
    std::uint64_t pixelStart = 0;
    RowConverter converter;
    BitmapShortfall shortfall;
    // The last drawing's pixels: a window paints its preview again and again
    // at one size, and a 1-bit picture's drawing reads every row.
    PixelImage drawn;
};

bool IsRunLength(const DibHeader& header)
{
    return header.compression == BI_RLE8 || header.compression == BI_RLE4;
}

// The headers, masks and colour table of the file at the stream's position,
// by the one header reader's rules for files: a file that ends within them
// fails with "Stream read error", one that breaks a rule with "Bitmap image
// is not valid", each with the check that refused as its reason.
DibHeader ReadFileHeaders(TStream& stream)
{
    try {
        return ReadDibHeader(DibBytes(stream), DibSource::File);
    } catch (const DibRefused& refused) {
        Raise(refused.kind == DibRefused::Kind::EndsEarly ? Failure::StreamRead : Failure::InvalidBitmap,
              refused.reason);
    }
}

RowConverter ChooseConverter(const DibHeader& header)
{
    if (IsRunLength(header))
        return RowConverter::ForDirect(24);
    return RowConverter::ForLayout(header.bitCount, header.compression, header.masks, header.colorTable);
}

// Width, height, row order and the store's layout from the header, in
// 64-bit arithmetic so that no picture size wraps: a store beyond what
// size_t counts is a picture the system refuses, "Bitmap image is not
// valid", as no system error code comes with it.
void LayOutStore(const DibHeader& header, BitmapData& state)
{
    state.header = header;
    state.width = header.width;
    state.height = header.height < 0 ? -header.height : header.height;
    state.topDown = header.height < 0;
    state.bitCount = IsRunLength(header) ? 24 : header.bitCount;
    const std::uint64_t stride = DibStride(static_cast<std::uint64_t>(state.width), state.bitCount);
    const auto rows = static_cast<std::uint64_t>(state.height);
    if (stride > std::numeric_limits<std::size_t>::max() / rows)
        Raise(Failure::InvalidBitmap, "a pixel store of " + std::to_string(rows) + " rows of " +
                                          std::to_string(stride) + " bytes, more than memory can address");
    state.stride = static_cast<std::size_t>(stride);
    state.converter = ChooseConverter(header);
}

std::uint64_t StoreSize(const BitmapData& state)
{
    return std::uint64_t{state.stride} * static_cast<std::uint64_t>(state.height);
}

// The bytes of the store that the file supplies: the image size (or the
// store's size when it is 0), cut to what the file holds from the pixel
// array's offset on (`available`) and to what the store holds.
std::uint64_t StoredBytesSupplied(const DibHeader& header, std::uint64_t storeSize, std::uint64_t available)
{
    const std::uint64_t declared = header.imageSize != 0 ? header.imageSize : storeSize;
    return std::min({declared, storeSize, available});
}

// A zero-filled store as LayOutStore laid it out. One that cannot be had
// is a picture the system refuses: "Bitmap image is not valid".
// `available` is what the file holds from the pixel array's offset on:
// whether the read will fill the whole store.
void MakeStore(const DibHeader& header, std::uint64_t available, BitmapData& state)
{
    LayOutStore(header, state);
    const std::uint64_t size = StoreSize(state);
    const std::uint64_t read = std::min(header.imageSize != 0 ? header.imageSize : size, available);
    // Run-length data of at least a 64th of its store is a picture's own,
    // decoded front to back (a photograph's is a third or more); less may be
    // a short file claiming a huge picture, whose stray writes stay on
    // small pages.
    const bool filledWhole = IsRunLength(header) ? read >= size / 64 : read >= size;
    try {
        state.pixels = PixelStore(static_cast<std::size_t>(size),
                                   filledWhole ? PixelStore::Filling::Whole : PixelStore::Filling::Partial);
    } catch (const EOutOfMemory&) {
        Raise(Failure::InvalidBitmap, "no memory for a pixel store of " + std::to_string(size) + " bytes");
    }
}

// The rows of a 24-bit file, laid out, stay in it when the file holds
// every byte of them: there is then nothing for the store's rules on short
// files to do.
bool RowsCanStayInFile(const BitmapData& laidOut, std::uint64_t available)
{
    if (IsRunLength(laidOut.header) || laidOut.bitCount != 24)
        return false;
    const std::uint64_t size = StoreSize(laidOut);
    return size != 0 && StoredBytesSupplied(laidOut.header, size, available) == size;
}

// The colour-table entries an index of the bit count reaches, and how many
// of them the file gives: as many as it declares, up to where the pixel
// data starts when that is inside the table (the entries there are read
// from the pixels' bytes, as ever, but are not the writer's colours).
std::pair<int, int> ColoursReachedAndGiven(const DibHeader& header)
{
    if (header.bitCount > 8)
        return {0, 0};
    const int reached = 1 << header.bitCount;
    std::uint64_t given = static_cast<std::uint64_t>(header.colorCount);
    if (header.pixelOffset < header.tableEnd)
        given = std::min<std::uint64_t>(given, (header.pixelOffset - header.headersEnd) / (header.core ? 3 : 4));
    return {reached, static_cast<int>(given)};
}

// The indexes at or past `given` among the first `pixels` of a stored row:
// bytes at 8 bits, half bytes at 4 (the high one first), bits at 1 (the
// high one first, and only index 1 can be past a table that gives one).
std::uint64_t RowIndexesPast(const std::uint8_t* row, int pixels, int bits, unsigned given)
{
    std::uint64_t count = 0;
    const auto n = static_cast<std::size_t>(pixels);
    if (bits == 8) {
        for (std::size_t x = 0; x < n; ++x)
            count += row[x] >= given ? 1 : 0;
    } else if (bits == 4) {
        for (std::size_t i = 0; i < n / 2; ++i)
            count += (row[i] >> 4 >= given ? 1 : 0) + ((row[i] & 15u) >= given ? 1 : 0);
        if (n % 2 != 0)
            count += row[n / 2] >> 4 >= given ? 1 : 0;
    } else if (given == 0) {
        count = n;
    } else {
        for (std::size_t i = 0; i < n / 8; ++i)
            count += static_cast<std::uint64_t>(std::popcount(row[i]));
        if (n % 8 != 0)
            count += static_cast<std::uint64_t>(
                std::popcount(static_cast<std::uint8_t>(row[n / 8] & (0xFF00u >> (n % 8)))));
    }
    return count;
}

// The pixels of the stored rows the file supplied whose index is past the
// first `given` entries. Read only for a table that falls short.
std::uint64_t StoredPixelsPastTable(const BitmapData& state, int given)
{
    const std::size_t bits = static_cast<std::size_t>(state.bitCount);
    std::uint64_t count = 0;
    for (std::size_t start = 0; start < state.supplied; start += state.stride) {
        const std::size_t bytes = std::min(state.stride, state.supplied - start);
        const auto pixels = static_cast<int>(std::min(static_cast<std::size_t>(state.width), bytes * 8 / bits));
        count += RowIndexesPast(state.pixels.Data() + start, pixels, state.bitCount, static_cast<unsigned>(given));
    }
    return count;
}

// Rows of stored pixels: a row counts as missing unless the file holds
// every byte of its pixels; the padding at its end does not count. Only
// the rows at the end of the file's pixel data can be short.
int StoredRowsMissing(const BitmapData& state)
{
    const std::size_t rowBytes =
        (static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.bitCount) + 7) / 8;
    std::size_t whole = state.supplied / state.stride;
    if (state.supplied % state.stride >= rowBytes)
        ++whole;
    return state.height - static_cast<int>(std::min(whole, static_cast<std::size_t>(state.height)));
}

void NoteColoursMissing(BitmapShortfall& shortfall, int reached, int given, std::uint64_t pixelsPast)
{
    shortfall.colours = reached;
    if (pixelsPast == 0)
        return;
    shortfall.missingColours = reached - given;
    shortfall.pixelsPastColours = pixelsPast;
}

// The bytes of the pixel array that the file holds, up to `limit`.
std::size_t PixelBytesAvailable(TStream& stream, std::uint64_t limit)
{
    return static_cast<std::size_t>(
        std::min({stream.Remaining(), limit, std::uint64_t{std::numeric_limits<std::size_t>::max()}}));
}

// One read straight into the store: the image size (or rows x stride when it
// is 0), cut to what the file holds and to what the store holds. What the
// file does not reach stays zero.
void ReadStoredPixels(TStream& stream, BitmapData& state)
{
    const std::size_t count = static_cast<std::size_t>(
        StoredBytesSupplied(state.header, state.pixels.Size(), PixelBytesAvailable(stream, state.pixels.Size())));
    state.supplied = stream.Read(state.pixels.Data(), count);
    if (state.supplied < state.pixels.Size())
        state.blankRow = PixelStore(state.stride, PixelStore::Filling::Partial);
    state.shortfall = {state.height, StoredRowsMissing(state)};
    const auto [reached, given] = ColoursReachedAndGiven(state.header);
    NoteColoursMissing(state.shortfall, reached, given, given < reached ? StoredPixelsPastTable(state, given) : 0);
}

// Compressed data can be larger than the picture it decodes to, so only the
// image size and the file's end limit what is read; the decoder keeps what it
// writes inside the store. An image size of 0 says nothing about the
// compressed length and means "up to the end of the file".
void ReadRunLengthPixels(TStream& stream, BitmapData& state)
{
    const DibHeader& header = state.header;
    const std::uint64_t declared =
        header.imageSize != 0 ? header.imageSize : std::numeric_limits<std::uint64_t>::max();
    PixelStore data(PixelBytesAvailable(stream, declared));
    const std::size_t got = stream.Read(data.Data(), data.Size());
    const auto [reached, given] = ColoursReachedAndGiven(header);
    const RunLengthShortfall left = DecodeRunLength({data.Data(), got}, header.bitCount, header.colorTable, given,
                                                    state.width, state.height, state.pixels.Data(), state.stride);
    state.supplied = state.pixels.Size();
    state.shortfall = {state.height, left.missingRows};
    NoteColoursMissing(state.shortfall, reached, given, left.pixelsPastTable);
}

} // namespace

struct TBitmap::State : BitmapData {};

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;
TBitmap::TBitmap(TBitmap&&) noexcept = default;
TBitmap& TBitmap::operator=(TBitmap&&) noexcept = default;

void TBitmap::LoadFromStream(TStream& stream)
{
    Load(stream, nullptr);
}

void TBitmap::LoadFromFileLeavingRows(const std::string& fileName)
{
    auto file = std::make_unique<TFileStream>(fileName);
    TFileStream& stream = *file;
    Load(stream, std::move(file));
}

// Builds the whole new picture aside and takes it only at the end, so that a
// failure anywhere leaves the bitmap as it was. With rowsFile, the stream
// itself, a 24-bit picture's rows may stay in it.
void TBitmap::Load(TStream& stream, std::unique_ptr<TFileStream> rowsFile)
{
    const std::uint64_t start = stream.Position();
    if (stream.Remaining() == 0) {
        state_.reset();
        return;
    }
    const DibHeader header = ReadFileHeaders(stream);
    auto state = std::make_unique<State>();
    const std::uint64_t pixelStart = start + header.pixelOffset;
    const std::uint64_t available = stream.Size() > pixelStart ? stream.Size() - pixelStart : 0;
    if (rowsFile) {
        LayOutStore(header, *state);
        if (RowsCanStayInFile(*state, available)) {
            state->supplied = static_cast<std::size_t>(StoreSize(*state));
            state->rowsFile = std::move(rowsFile);
            state->pixelStart = pixelStart;
            state->shortfall.rows = state->height; // every row is in the file
            state_ = std::move(state);
            return;
        }
    }
    MakeStore(header, available, *state);
    stream.Seek(pixelStart);
    if (IsRunLength(header))
        ReadRunLengthPixels(stream, *state);
    else
        ReadStoredPixels(stream, *state);
    state_ = std::move(state);
}

void TBitmap::AssignBgrRows(int width, int height, std::span<const std::uint8_t> bgr)
{
    auto state = std::make_unique<State>();
    DibHeader& header = state->header;
    header.infoSize = kInfoHeaderSize;
    header.width = width;
    header.height = -height; // top-down rows
    header.planes = 1;
    header.bitCount = 24;
    state->width = width;
    state->height = height;
    state->topDown = true;
    state->bitCount = 24;
    state->stride = static_cast<std::size_t>(DibStride(static_cast<std::uint64_t>(width), 24));
    state->pixels = PixelStore(state->stride * static_cast<std::size_t>(height));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        std::memcpy(state->pixels.Data() + y * state->stride, bgr.data() + y * rowBytes, rowBytes);
    state->supplied = state->pixels.Size();
    state->converter = RowConverter::ForDirect(24);
    state->shortfall.rows = height;
    state_ = std::move(state);
}

int TBitmap::Width() const
{
    return state_ ? state_->width : 0;
}

int TBitmap::Height() const
{
    return state_ ? state_->height : 0;
}

int TBitmap::FileBitCount() const
{
    return state_ ? state_->header.bitCount : 0;
}

std::uint32_t TBitmap::Compression() const
{
    return state_ ? state_->header.compression : BI_RGB;
}

int TBitmap::BitCount() const
{
    return state_ ? state_->bitCount : 0;
}

bool TBitmap::TopDown() const
{
    return state_ && state_->topDown;
}

std::size_t TBitmap::Stride() const
{
    return state_ ? state_->stride : 0;
}

std::span<const TRGBQuad> TBitmap::ColorTable() const
{
    if (!state_)
        return {};
    return {state_->header.colorTable.data(), static_cast<std::size_t>(state_->header.colorCount)};
}

std::array<std::uint32_t, 3> TBitmap::Masks() const
{
    return state_ && state_->header.hasMasks ? state_->header.masks : std::array<std::uint32_t, 3>{};
}

std::int32_t TBitmap::PixelsPerMeterX() const
{
    return state_ ? state_->header.xPelsPerMeter : 0;
}

std::int32_t TBitmap::PixelsPerMeterY() const
{
    return state_ ? state_->header.yPelsPerMeter : 0;
}

std::optional<std::uint32_t> TBitmap::ColorSpaceType() const
{
    if (!state_ || !state_->header.hasColorSpace)
        return std::nullopt;
    return state_->header.colorSpaceType;
}

const DibProfile& TBitmap::ColorProfile() const
{
    static const DibProfile none;
    return state_ ? state_->header.profile : none;
}

const BitmapShortfall& TBitmap::Shortfall() const
{
    static const BitmapShortfall none;
    return state_ ? state_->shortfall : none;
}

namespace {

// Where row y (0 is the top row) starts in the store.
std::size_t RowOffset(const BitmapData& state, int y)
{
    const int row = state.topDown ? y : state.height - 1 - y;
    return state.stride * static_cast<std::size_t>(row);
}

} // namespace

const std::uint8_t* TBitmap::ScanLine(int y) const
{
    const std::size_t offset = RowOffset(*state_, y);
    if (offset >= state_->supplied)
        return state_->blankRow.Data();
    return state_->pixels.Data() + offset;
}

std::pair<int, int> TBitmap::SuppliedRows() const
{
    if (!state_ || state_->stride == 0)
        return {0, 0};
    const auto rows = static_cast<int>(std::min<std::size_t>(
        (state_->supplied + state_->stride - 1) / state_->stride, static_cast<std::size_t>(state_->height)));
    // Bottom-up, the store starts with the bottom row.
    return state_->topDown ? std::pair{0, rows} : std::pair{state_->height - rows, state_->height};
}

std::size_t TBitmap::SuppliedBytes(int y) const
{
    const std::size_t offset = RowOffset(*state_, y);
    return offset >= state_->supplied ? 0 : std::min(state_->stride, state_->supplied - offset);
}

bool TBitmap::IsBGR24() const
{
    return state_ && state_->bitCount == 24;
}

void TBitmap::ReadRowBGR(int y, std::uint8_t* out) const
{
    state_->converter.ConvertRow(ScanLine(y), state_->width, out);
}

void TBitmap::ReleaseTopRows(int count)
{
    if (!state_ || count <= 0)
        return;
    const auto rows = static_cast<std::size_t>(std::min(count, state_->height));
    const std::size_t bytes = rows * state_->stride;
    // Bottom-up, the top rows are the end of the store.
    state_->pixels.Discard(state_->topDown ? 0 : state_->pixels.Size() - bytes, bytes);
    state_->drawn = {};
}

bool TBitmap::RowsInFile() const
{
    return state_ && state_->rowsFile;
}

void TBitmap::ReadStoredRows(int y, int count, std::uint8_t* buffer, const std::uint8_t** rows) const
{
    const BitmapData& state = *state_;
    const std::size_t bytes = state.stride * static_cast<std::size_t>(count);
    // The rows lie one after the other in the file, bottom-up ones the
    // other way round.
    const int first = state.topDown ? y : state.height - (y + count);
    const std::uint64_t at = state.pixelStart + std::uint64_t{state.stride} * static_cast<std::uint64_t>(first);
    if (state.rowsFile->ReadAt(at, buffer, bytes) != bytes)
        Raise(Failure::StreamRead, "the file became shorter while its pixels were read");
    for (int i = 0; i < count; ++i)
        rows[i] = buffer + state.stride * static_cast<std::size_t>(state.topDown ? i : count - 1 - i);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& dest)
{
    const int width = dest.Width(), height = dest.Height();
    if (Empty() || width <= 0 || height <= 0)
        return;
    PixelImage& image = state_->drawn;
    if (image.width != width || image.height != height)
        image = FileBitCount() == 1 ? SampleMonochrome(*this, width, height)
                                    : SampleNearest(*this, state_->converter, width, height);
    canvas.DrawImage({double(dest.left), double(dest.top), double(dest.right), double(dest.bottom)}, image);
}

} // namespace ruvelt
