// The Windows side of LocateCode: the program's file and the module that
// holds the code, both from the system's module table. The name is given in
// UTF-8, as the box's text is made from it.

#include "toolkit/desktop/Desktop.h"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace ruvelt::desktop {

namespace {

// The full path of the running program, however long.
std::wstring ProgramPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return {buffer.data(), length};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

CodeLocation LocateCode(const void* code)
{
    CodeLocation location;
    const std::u8string name = std::filesystem::path(ProgramPath()).filename().u8string();
    location.program.assign(name.begin(), name.end());
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(code), &module)
        && module)
        location.offset = static_cast<unsigned long long>(static_cast<const char*>(code)
                                                          - reinterpret_cast<const char*>(module));
    return location;
}

} // namespace ruvelt::desktop
