/*
 * Makes a folder of random name under the system's temporary folder when a TempDir is built and
 * removes it, with its content, when it is destroyed. File and Write give full names inside it.
 * ReadFileBytes and WriteFileBytes move a whole file's bytes.
 */
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace ruvelt::test {

TempDir::TempDir()
{
    // A new folder of a name nobody has taken, made by us alone.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // 48 random bits as 12 hex digits.
        std::snprintf(name, sizeof name, "ruvelt-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        // create_directory returns false when the name exists, so another name is tried, up to 100
        // times.
        if (std::filesystem::create_directory(base / name)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const
{
    const std::string fileName = File(name);
    WriteFileBytes(fileName, bytes);
    return fileName;
}

Bytes ReadFileBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + fileName);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& fileName, const Bytes& bytes)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write also reflects a failure to open.
    if (!out)
        throw std::runtime_error("cannot write " + fileName);
}

} // namespace ruvelt::test
