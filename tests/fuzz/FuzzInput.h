#pragma once

// What every picture fuzz target does with its input: read it as a picture of
// one kind from memory, and if that succeeds draw it as the preview does.
// The program's own failures are expected; anything else is a finding.

#include "imaging/Graphic.h"
#include "runtime/Exception.h"
#include "runtime/Stream.h"
#include "tests/support/RecordingCanvas.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace ruvelt::fuzz {

template <class Picture, class AfterLoad>
void LoadAndDraw(const std::uint8_t* data, std::size_t size, AfterLoad afterLoad)
{
    Picture picture;
    try {
        TMemoryStream stream(std::span<const std::uint8_t>(data, size));
        picture.LoadFromStream(stream);
    } catch (const Exception&) {
        return;
    }
    afterLoad(picture);
    try {
        test::RecordingCanvas canvas;
        picture.Draw(canvas, TRect{0, 0, 113, 113});
        picture.Draw(canvas, TRect{0, 0, 113, 113});
    } catch (const Exception&) {
    }
}

} // namespace ruvelt::fuzz
