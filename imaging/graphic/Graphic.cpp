/*
 * Opens the named file as a stream and hands it to the picture kind's own LoadFromStream.
 */
#include "imaging/graphic/Graphic.h"

#include "runtime/Stream.h"

namespace ruvelt {

void TGraphic::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName);
    LoadFromStream(stream);
}

} // namespace ruvelt
