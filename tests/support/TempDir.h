#pragma once

#include "tests/support/BmpWriter.h"

#include <filesystem>
#include <string>

namespace ruvelt::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The full name of a file in the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes to a file in the folder and returns its full name.
    std::string Write(const std::string& name, const Bytes& bytes) const;

private:
    std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::string& fileName);
void WriteFileBytes(const std::string& fileName, const Bytes& bytes);

} // namespace ruvelt::test
