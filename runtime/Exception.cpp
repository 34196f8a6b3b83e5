#include "runtime/Exception.h"

namespace ruvelt {

namespace messages {
std::string CannotOpenFile(std::string_view fileName)
{
    return "Cannot open file " + std::string(fileName);
}

std::string CannotCreateFile(std::string_view fileName)
{
    return "Cannot create file " + std::string(fileName);
}

std::string UnknownExtension(std::string_view extension)
{
    return "Unknown picture file extension (." + std::string(extension) + ")";
}

std::string NotAnInteger(std::string_view text)
{
    std::string message = "'";
    message += text;
    message += "' is not a valid integer value";
    return message;
}

std::string JpegError(int messageCode)
{
    return "JPEG error #" + std::to_string(messageCode);
}

std::string Win32Error(int code, std::string_view systemText)
{
    return "Win32 Error.  Code: " + std::to_string(code) + ".\n" + std::string(systemText);
}
} // namespace messages

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ThrowOutOfMemory()
{
    throw EOutOfMemory(std::string(messages::OutOfMemory));
}

} // namespace ruvelt
