#pragma once

// Metafiles written by the programs that users' files come from, made at
// test time from the small sources in sources/, and a reference drawing of
// each from a renderer that is not ours.

#include <QImage>

#include <string>
#include <vector>

namespace ruvelt::test {

enum class Writer {
    Inkscape,
    InkscapeNativeGradients, // Inkscape with gradient-fill records for linear gradients
    Fig2dev,
    Gnuplot,
    Pstoedit,
    PstoeditOpenOffice, // pstoedit with its option for files that OpenOffice reads
};

// Where the reference drawing comes from.
enum class Reference {
    SourceSvg,   // the source SVG itself, drawn by rsvg-convert
    Fig2devSvg,  // the source .fig as fig2dev writes it in SVG, drawn by rsvg-convert
    Emf2svg,     // the metafile as emf2svg reads it, drawn by rsvg-convert
    Ghostscript, // the source PostScript, drawn by Ghostscript
};

struct CorpusFile {
    std::string name;   // the metafile's name in the corpus folder
    Writer writer;
    std::string source; // a file in sources/, or a full path to clip art
    Reference reference;
};

// The programs the corpus needs that cannot be found, by name.
std::vector<std::string> MissingPrograms();

// Writes every file into folder, each writer run once over its sources.
void WriteCorpus(const std::vector<CorpusFile>& files, const std::string& folder);

// The reference drawing of a corpus file at size x size, the picture's
// frame stretched over the square as the preview does it, on white.
QImage ReferenceDrawing(const CorpusFile& file, const std::string& folder, int size);

} // namespace ruvelt::test
