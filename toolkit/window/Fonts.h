#pragma once

#include <QFont>

namespace ruvelt {

// The layouts are drawn for 96 pixels per inch and "MS Sans Serif" at
// 8 point, in which the text "0" is 13 pixels high.
inline constexpr int kDesignedDpi = 96;
inline constexpr int kDesignedTextHeight = 13;

// value * numerator / denominator, rounded to the nearest whole number.
int MulDiv(int value, int numerator, int denominator);

// Makes the window font's file known to Qt (it lives outside fontconfig's
// folders). Without it the window font falls back to Liberation Sans.
void RegisterWindowFonts();

// "MS Sans Serif", 8 point: the font the layouts are drawn for.
QFont DesignedWindowFont();

// The screen's logical pixels per inch: what is left of the desktop's
// setting once Qt's own device-pixel scaling has taken its share.
double ScreenDpi();

// Device pixels per logical pixel (QT_SCALE_FACTOR, a 200 % desktop, a
// font dpi Qt turns into scaling): 1 on a plain screen.
double ScreenPixelRatio();

// A point size in pixels on a screen of dpi pixels per inch: first in
// 96-dpi pixels, as the layouts store heights, then scaled to the screen.
int PointsToPixels(int points, double dpi);

// The font a layout names, at a size in logical pixels, as the screen draws
// it: the glyphs are pixelSize * pixelRatio device pixels high, and "MS Sans
// Serif" is the bitmap face only where that is the size of its strike (the
// 8-point one at 96 dpi and ratio 1). Anywhere else a bitmap would be drawn
// at its own size and spread apart, so Liberation Sans, scalable and of
// Arial's metrics, takes its place.
QFont ScreenFont(const QFont& designed, int pixelSize, double pixelRatio = ScreenPixelRatio());

// The font the scaling rule measures: the face a screen of the same logical
// dpi shows at ratio 1. Qt's device-pixel ratio magnifies the scaled layout
// as a whole afterwards, so the rule sees the same text height at every
// ratio, whichever face the ratio then draws.
QFont LayoutFont(const QFont& designed, int pixelSize);

// The height of the text "0" in a font, as the scaling rule measures it.
int TextHeight(const QFont& font);

} // namespace ruvelt
