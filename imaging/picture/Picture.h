#pragma once

#include "imaging/graphic/Graphic.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ruvelt {

using GraphicFactory = std::unique_ptr<TGraphic> (*)();

// The extension of a file name: what follows its last "." when no folder
// separator ("/", "\" or ":") stands after that dot; otherwise empty.
std::string_view PictureFileExtension(std::string_view fileName);

// Holds at most one picture and chooses the reader by the file name's
// extension, through a table of picture kinds shared by the whole program.
class TPicture {
public:
    // Adds a row to the table of picture kinds, or replaces the row of that
    // extension (compared without regard to letter case).
    static void RegisterFileFormat(std::string_view extension, std::string_view description,
                                   GraphicFactory factory);
    // The description of the kind registered for the extension, empty if none.
    static std::string FileFormatDescription(std::string_view extension);

    // Reads the file into a new picture of the kind its extension names and
    // puts it in place of the old one. An unknown extension fails before the
    // file is opened; on any failure the old picture stays.
    void LoadFromFile(const std::string& fileName);

    TGraphic* Graphic() const { return graphic_.get(); }
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    std::unique_ptr<TGraphic> graphic_;
    std::function<void()> onChange_;
};

} // namespace ruvelt
