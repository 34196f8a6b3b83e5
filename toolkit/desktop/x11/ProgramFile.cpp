// The Linux side of LocateCode: the program's file from /proc, the module
// that holds the code from the dynamic linker.

#include "toolkit/desktop/Desktop.h"

#include <dlfcn.h>

#include <filesystem>

namespace ruvelt::desktop {

CodeLocation LocateCode(const void* code)
{
    CodeLocation location;
    std::error_code error;
    location.program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    Dl_info info{};
    if (dladdr(code, &info) != 0 && info.dli_fbase)
        location.offset = static_cast<unsigned long long>(static_cast<const char*>(code)
                                                          - static_cast<const char*>(info.dli_fbase));
    return location;
}

} // namespace ruvelt::desktop
