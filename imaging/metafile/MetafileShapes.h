#pragma once

#include "imaging/canvas/Canvas.h"
#include "imaging/metafile/DeviceContextState.h"

namespace ruvelt {

// The figures of GDI's shape calls, in the coordinates they are given in.
// Curves are cubic Béziers, which an affine transform maps exactly, so a
// figure is built in logical units and then transformed as a whole.

TRectF Normalized(TRectF box);
CanvasPath RectangleFigure(TRectF box);
CanvasPath EllipseFigure(TRectF box);
CanvasPath RoundRectFigure(TRectF box, double cornerWidth, double cornerHeight);

enum class ArcKind { Arc, Chord, Pie };

// The part of the ellipse in box from the ray through start to the ray
// through end; counter-clockwise as a y-down picture shows it, unless
// clockwise. Equal rays give the whole ellipse. An arc is open, a chord
// closed by a straight line, a pie by two lines through the centre.
// continueFigure draws a line from the path's last point to the arc's start
// instead of starting a new figure (ArcTo).
void AppendArc(CanvasPath& path, TRectF box, TPointF start, TPointF end, bool clockwise, ArcKind kind,
               bool continueFigure = false);

// The arc's end point, where ArcTo leaves the current position.
TPointF ArcEndPoint(TRectF box, TPointF end);

CanvasPath Transformed(const CanvasPath& path, const Affine& transform);

} // namespace ruvelt
