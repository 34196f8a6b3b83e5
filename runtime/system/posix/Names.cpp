// Names and times through POSIX calls. Names are the system's bytes, taken
// as they are; the shell has expanded the wildcards of the command line
// already.

#include "runtime/system/FileTimes.h"
#include "runtime/system/Names.h"
#include "runtime/system/Native.h"

#include <sys/stat.h>

namespace ruvelt::system {

std::optional<std::timespec> ModificationTime(const std::string& name)
{
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
        return std::nullopt;
    return status.st_mtim;
}

std::filesystem::path PathFromName(const std::string& name)
{
    return name;
}

std::string NameFromPath(const std::filesystem::path& path)
{
    return path.string();
}

std::optional<std::string> WindowsTextList(std::istream&)
{
    return std::nullopt;
}

std::string NameFromListLine(std::string line)
{
    return line;
}

std::size_t FolderPartLength(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

bool ShellLeavesWildcards()
{
    return false;
}

std::u32string FoldedName(const std::string& name)
{
    return std::u32string(name.begin(), name.end());
}

} // namespace ruvelt::system
