#pragma once

#include <QFont>

namespace ruvelt {

// The layouts are drawn for 96 pixels per inch and "MS Sans Serif" at
// 8 point, in which the text "0" is 13 pixels high.
inline constexpr int DesignedDpi = 96;
inline constexpr int DesignedTextHeight = 13;

// value * numerator / denominator, rounded to the nearest whole number.
int MulDiv(int value, int numerator, int denominator);

// Makes the window font's file known to Qt (it lives outside fontconfig's
// folders). Without it the window font falls back to Liberation Sans.
void RegisterWindowFonts();

// "MS Sans Serif", 8 point: the font the layouts are drawn for.
QFont DesignedWindowFont();

double ScreenDpi();

// A point size in pixels on a screen of dpi pixels per inch: first in
// 96-dpi pixels, as the layouts store heights, then scaled to the screen.
int PointsToPixels(int points, double dpi);

// The font a layout names, at a size in pixels. "MS Sans Serif" is the
// bitmap face only where it has a strike for that size (the 8-point one at
// 96 dpi); elsewhere Liberation Sans, scalable and of Arial's metrics, takes
// its place.
QFont ScreenFont(const QFont& designed, int pixelSize);

// The height of the text "0" in a font, as the scaling rule measures it.
int TextHeight(const QFont& font);

} // namespace ruvelt
