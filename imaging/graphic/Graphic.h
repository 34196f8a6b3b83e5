#pragma once

#include "imaging/canvas/Canvas.h"

#include <string>

namespace ruvelt {

class TStream;

// A picture of one kind, read from a file and drawn into a rectangle.
class TGraphic {
public:
    virtual ~TGraphic() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() == 0 || Height() == 0; }

    // Replaces the picture with the one the stream holds from its position
    // on. On failure the picture keeps what it held before.
    virtual void LoadFromStream(TStream& stream) = 0;
    // Opens the file for reading only; "Cannot open file NAME" when it cannot.
    void LoadFromFile(const std::string& fileName);

    // Draws the picture into dest as the preview does: stretched to fill it,
    // or, for kinds that are not stretched, at dest's top-left corner.
    virtual void Draw(TCanvas& canvas, const TRect& dest) = 0;
};

} // namespace ruvelt
