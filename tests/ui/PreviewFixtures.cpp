// Writes the two metafiles that scripts/screenshots loads into the main
// window: FOLDER/drawing.wmf and FOLDER/drawing.emf, each a few filled shapes
// in colours of their own.

#include "tests/support/MetafileWriter.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <string>

using namespace ruvelt::test;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Bounds (100, 200) to (300, 400): a green rectangle over the right three
    // quarters of the bottom half, a red ellipse in the top-left quarter.
    WriteFileBytes(folder + "/drawing.wmf",
                   WmfWriter(100, 200, 300, 400)
                       .Record(0x02FC, {0, 0xFF00, 0x0000, 0}) // solid green brush, object 0
                       .Record(0x012D, {0})
                       .Record(0x041B, {400, 300, 300, 150})   // rectangle
                       .Record(0x02FC, {0, 0x00FF, 0x0000, 0}) // solid red brush, object 1
                       .Record(0x012D, {1})
                       .Record(0x0418, {290, 190, 210, 110})   // ellipse
                       .Finish());
    // The reference device's 96 x 96 pixels: the same shapes in blue and
    // orange.
    WriteFileBytes(folder + "/drawing.emf",
                   EmfWriter()
                       .Record(39, {1, 0, 0xFF0000, 0}) // solid blue brush at index 1
                       .Record(37, {1})
                       .Record(43, {24, 48, 96, 96})    // rectangle
                       .Record(39, {2, 0, 0x0080FF, 0}) // solid orange brush at index 2
                       .Record(37, {2})
                       .Record(42, {4, 4, 44, 44})      // ellipse
                       .Finish());
    return 0;
}
