/*
 * Keeps a program-wide table that maps each lower-cased file extension to a description and a
 * factory, and uses it to choose which graphic class reads a picture file. The table is built on
 * first use with its built-in rows. RegisterFileFormat replaces or appends rows, while
 * FileFormatDescription and LoadFromFile read them, each under one shared mutex. LoadFromFile
 * copies the factory out under the lock, then creates and loads the graphic without holding it.
 */
#include "imaging/picture/Picture.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/icon/Icon.h"
#include "imaging/jpeg/JPEGImage.h"
#include "imaging/metafile/Metafile.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace ruvelt {

namespace {

struct FileFormat {
    std::string extension; // lower case
    std::string description;
    GraphicFactory factory;
};

// Has the GraphicFactory signature, so each row can default-construct its own graphic class.
template <class T> std::unique_ptr<TGraphic> Make() { return std::make_unique<T>(); }

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char keeps std::tolower from receiving a negative char, which is
    // undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The five picture kinds, made when first used; RegisterFileFormat adds
// or replaces rows after that.
std::vector<FileFormat>& FileFormats()
{
    // A function-local static is initialised once, on the first call, even across threads. The wmf
    // and emf rows share TMetafile, and the jpeg and jpg rows share TJPEGImage.
    static std::vector<FileFormat> formats{
        {"bmp", "Bitmaps", &Make<TBitmap>},
        {"ico", "Icons", &Make<TIcon>},
        {"wmf", "Metafiles", &Make<TMetafile>},
        {"emf", "Enhanced Metafiles", &Make<TMetafile>},
        {"jpeg", "JPEG Image File", &Make<TJPEGImage>},
        {"jpg", "JPEG Image File", &Make<TJPEGImage>},
    };
    return formats;
}

std::mutex& FileFormatsLock()
{
    static std::mutex lock;
    return lock;
}

// The caller must hold FileFormatsLock. The returned pointer points into the vector, and a later
// push_back may reallocate it, so it is only valid while the lock is held.
const FileFormat* FindFileFormat(std::string_view extension)
{
    const std::string lower = LowerCase(extension);
    for (const auto& format : FileFormats())
        if (format.extension == lower)
            return &format;
    return nullptr;
}

} // namespace

std::string_view PictureFileExtension(std::string_view fileName)
{
    const auto dot = fileName.find_last_of('.');
    // For "photo.JPG" this returns "JPG". For "a.dir/readme", a "/" follows the dot, so the result
    // is empty, as it is for a name with no dot.
    if (dot == std::string_view::npos || fileName.find_first_of("/\\:", dot) != std::string_view::npos)
        return {};
    return fileName.substr(dot + 1);
}

void TPicture::RegisterFileFormat(std::string_view extension, std::string_view description,
                                  GraphicFactory factory)
{
    std::lock_guard guard(FileFormatsLock());
    const std::string lower = LowerCase(extension);
    auto& formats = FileFormats();
    const auto row = std::find_if(formats.begin(), formats.end(),
                                  [&](const FileFormat& f) { return f.extension == lower; });
    // A replaced row keeps its place in the table.
    if (row != formats.end())
        *row = {lower, std::string(description), factory};
    else
        formats.push_back({lower, std::string(description), factory});
}

std::string TPicture::FileFormatDescription(std::string_view extension)
{
    std::lock_guard guard(FileFormatsLock());
    const FileFormat* format = FindFileFormat(extension);
    return format ? format->description : std::string();
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    const std::string_view extension = PictureFileExtension(fileName);
    GraphicFactory factory = nullptr;
    {
        std::lock_guard guard(FileFormatsLock());
        // Lower-casing makes "PHOTO.JPG" find the jpg row.
        if (const FileFormat* format = FindFileFormat(extension))
            factory = format->factory;
    }
    if (!factory)
        Raise(Failure::UnknownExtension, {extension});

    std::unique_ptr<TGraphic> graphic = factory();
    // The new graphic loads before it replaces graphic_, so if loading throws, the old picture and
    // onChange_ are left untouched.
    graphic->LoadFromFile(fileName);
    graphic_ = std::move(graphic);
    if (onChange_)
        onChange_();
}

} // namespace ruvelt
