// Windows hands a program its arguments as UTF-16, of which the narrow
// arguments keep only what the code page can spell; they are taken wide and
// passed on as UTF-8.

#include "cli/Main.h"

#include "runtime/windows/WideText.h"

#include <utility>

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index)
        arguments.push_back(ruvelt::system::Utf8FromWide(argv[index]));
    return ruvelt::cli::Run(std::move(arguments));
}
