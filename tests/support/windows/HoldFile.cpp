// hold-file MODE NAME: opens the file NAME as another program would and
// keeps it open until its standard input ends. MODE "write" opens it for
// writing and lets others read and write it; "read" opens it for reading
// and lets others read it. Writes "held" on standard output once it holds
// the file, "refused" if it could not open it.

#include <cstdio>
#include <cwchar>

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const bool write = std::wcscmp(argv[1], L"write") == 0;
    const HANDLE file =
        ::CreateFileW(argv[2], write ? GENERIC_WRITE : GENERIC_READ,
                      write ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::puts("refused");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    ::CloseHandle(file);
    return 0;
}
