#include "runtime/System.h"

#include "runtime/Exception.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvelt::system {

ReadOnlyFile::ReadOnlyFile(const std::string& fileName)
{
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; such
    // files are refused right after.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    const bool stated = fd >= 0 && ::fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        const std::string reason = !stated                   ? ErrnoText(errno)
                                   : S_ISDIR(info.st_mode) ? ErrnoText(EISDIR)
                                                           : "not a regular file";
        if (fd >= 0)
            ::close(fd);
        Raise(Failure::CannotOpenFile, {fileName}, reason);
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
}

ReadOnlyFile::~ReadOnlyFile()
{
    ::close(static_cast<int>(handle_));
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t position, void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(static_cast<int>(handle_), out + done, count - done,
                                    static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Raise(Failure::StreamRead, ErrnoText(errno));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint64_t InstalledMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void* ReserveMemory(std::size_t size, bool hugePages)
{
    // One huge page more than asked for, so that a boundary falls inside;
    // the parts before it and after the end go back at once.
    const std::size_t reserved = size + HugePage;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    const std::uintptr_t end = aligned + ((size + 4095) & ~std::size_t{4095});
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (start + reserved > end)
        ::munmap(reinterpret_cast<void*>(end), start + reserved - end);
    void* memory = reinterpret_cast<void*>(aligned);
    // Only advice: a system without huge pages refuses it and maps small ones.
    // Small pages are asked for as well, since a system may use huge pages
    // where nobody asked.
    ::madvise(memory, size, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return memory;
}

void ReleaseMemory(void* memory, std::size_t size)
{
    ::munmap(memory, size);
}

void ZeroPages(void* memory, std::size_t length)
{
    ::madvise(memory, length, MADV_DONTNEED);
}

} // namespace ruvelt::system
