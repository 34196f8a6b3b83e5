// Windows: standard output and standard error take the program's bytes as
// they are, so that a line ends in "\n" as on every other system and a
// JPEG stream written to standard output stays whole. The C runtime opens
// them in text mode, which writes "\r\n"; this switches them before main
// runs.

#include <cstdio>

#include <fcntl.h>
#include <io.h>

namespace {

const bool binaryStreams = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    return true;
}();

} // namespace
