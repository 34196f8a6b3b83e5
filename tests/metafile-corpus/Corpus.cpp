#include "tests/metafile-corpus/Corpus.h"

#include "imaging/bytes/ByteReader.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace ruvelt::test {

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string>& Programs()
{
    static const std::map<std::string, std::string> programs{
        {"inkscape", RUVELT_INKSCAPE}, {"fig2dev", RUVELT_FIG2DEV},     {"gnuplot", RUVELT_GNUPLOT},
        {"pstoedit", RUVELT_PSTOEDIT}, {"emf2svg-conv", RUVELT_EMF2SVG}, {"rsvg-convert", RUVELT_RSVG_CONVERT},
        {"gs", RUVELT_GHOSTSCRIPT},
    };
    return programs;
}

const std::string& Program(const std::string& name) { return Programs().at(name); }

std::string SourcesFolder() { return RUVELT_SOURCE_DIR "/tests/metafile-corpus/sources"; }

// Runs argv in folder; a program that fails fails the corpus with what it
// said. Returns what it wrote on standard error.
std::string Run(const std::string& folder, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"/usr/bin/env", "-C", folder});
    const ProgramResult result = RunProgram(argv);
    if (result.exitCode != 0) {
        std::string command;
        for (const std::string& arg : argv)
            command += arg + " ";
        throw std::runtime_error(command + "exited with " + std::to_string(result.exitCode) + ": " + result.err);
    }
    return result.err;
}

std::string Folder(Writer writer)
{
    switch (writer) {
    case Writer::Inkscape: return "inkscape";
    case Writer::InkscapeNativeGradients: return "inkscape-native";
    case Writer::Fig2dev: return "fig2dev";
    case Writer::Gnuplot: return "gnuplot";
    case Writer::Pstoedit: return "pstoedit";
    case Writer::PstoeditOpenOffice: return "pstoedit-oo";
    }
    return "";
}

// A profile of Inkscape's own, so that a user's settings do not change what
// it writes; the native gradients setting of its EMF output when asked.
std::string InkscapeProfile(const std::string& folder, bool nativeGradients)
{
    const std::string profile = folder + "/profile";
    fs::create_directories(profile);
    std::ofstream(profile + "/preferences.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<inkscape version=\"1\">\n"
        << (nativeGradients ? "  <group id=\"extensions\" org.inkscape.output.emf.FixPPTLinGrad=\"true\" />\n" : "")
        << "</inkscape>\n";
    return profile;
}

// The writers read the copies of the sources in their own folder, where the
// pictures that a source names lie beside it.
std::string SourcePath(const CorpusFile& file, const std::string& writerFolder)
{
    return fs::path(file.source).is_absolute() ? file.source : writerFolder + "/" + file.source;
}

void WriteWith(Writer writer, const std::vector<const CorpusFile*>& files, const std::string& folder)
{
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(SourcesFolder()))
        fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    switch (writer) {
    case Writer::Inkscape:
    case Writer::InkscapeNativeGradients: {
        const bool native = writer == Writer::InkscapeNativeGradients;
        std::vector<std::string> argv{"INKSCAPE_PROFILE_DIR=" + InkscapeProfile(folder, native), Program("inkscape"),
                                      native ? "--export-type=emf" : "--export-type=emf,wmf"};
        for (const CorpusFile* file : files)
            argv.push_back(fs::path(file->name).stem().string() + ".svg");
        Run(folder, argv);
        break;
    }
    case Writer::Fig2dev:
        for (const CorpusFile* file : files)
            Run(folder, {Program("fig2dev"), "-L", "emf", SourcePath(*file, folder), fs::path(file->name).filename().string()});
        break;
    case Writer::Gnuplot:
        for (const CorpusFile* file : files)
            Run(folder, {Program("gnuplot"), file->source});
        break;
    case Writer::Pstoedit:
    case Writer::PstoeditOpenOffice: {
        const std::string format = writer == Writer::PstoeditOpenOffice ? "emf:-OO" : "emf";
        for (const CorpusFile* file : files)
            Run(folder, {Program("pstoedit"), "-f", format, file->source, fs::path(file->name).filename().string()});
        break;
    }
    }
}

// The part of the picture the preview stretches over its square, in the
// reference drawing's own units.
struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};

bool IsEnhanced(const Bytes& bytes)
{
    return bytes.size() > 100 && ByteReader(bytes).U32(0) == 1 && ByteReader(bytes).U32(40) == 0x464D4520; // " EMF"
}

// An enhanced metafile's frame (hundredths of a millimetre, both corners
// inside), a Windows metafile's placeable bounds at its units per inch;
// scaled to unitsPerInch and moved by origin.
ViewBox PictureFrame(const Bytes& bytes, double unitsPerInch, double originX, double originY)
{
    const ByteReader file(bytes);
    double left, top, right, bottom, perInch;
    if (IsEnhanced(bytes)) {
        left = file.I32(24), top = file.I32(28), right = file.I32(32) + 1.0, bottom = file.I32(36) + 1.0;
        perInch = 2540;
    } else {
        left = file.I16(6), top = file.I16(8), right = file.I16(10), bottom = file.I16(12);
        perInch = file.U16(14);
    }
    const double scale = unitsPerInch / perInch;
    return {left * scale - originX, top * scale - originY, (right - left) * scale, (bottom - top) * scale};
}

// The frame in the units emf2svg draws in: the reference device's pixels,
// with the bounds' corner at 0, 0.
ViewBox DeviceFrame(const Bytes& bytes)
{
    const ByteReader file(bytes);
    const double pixelsPerInch = file.I32(72) * 25.4 / file.I32(80);
    return PictureFrame(bytes, pixelsPerInch, file.I32(8), file.I32(12));
}

// The SVG with its outermost element set to show box over size x size,
// stretched as the preview stretches a metafile.
std::string Framed(const std::string& svg, const ViewBox& box, int size)
{
    const std::size_t start = svg.find("<svg");
    const std::size_t end = svg.find('>', start);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no svg element in the reference");
    static const std::regex sizing(R"(\s(width|height|viewBox|preserveAspectRatio)\s*=\s*"[^"]*")");
    std::string root = std::regex_replace(svg.substr(start, end - start), sizing, "");
    std::ostringstream attributes;
    attributes << " width=\"" << size << "\" height=\"" << size << "\" viewBox=\"" << box.x << ' ' << box.y << ' '
               << box.width << ' ' << box.height << "\" preserveAspectRatio=\"none\"";
    return svg.substr(0, start) + root + attributes.str() + svg.substr(end);
}

QImage Loaded(const std::string& png, int size)
{
    QImage image(QString::fromStdString(png));
    if (image.size() != QSize(size, size))
        throw std::runtime_error(png + " is not " + std::to_string(size) + " pixels square");
    return image.convertToFormat(QImage::Format_RGB32);
}

std::string ReadText(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The PostScript drawn by Ghostscript, the box round what it draws stretched
// over size x size: the part of the page that pstoedit writes as the frame.
QImage GhostscriptDrawing(const std::string& postScript, const std::string& folder, int size)
{
    const std::string gs = Program("gs");
    const std::string report = Run(folder, {gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", postScript});
    const std::size_t at = report.find("%%HiResBoundingBox:");
    if (at == std::string::npos)
        throw std::runtime_error("Ghostscript gave no bounding box for " + postScript);
    double x0, y0, x1, y1;
    std::istringstream(report.substr(at + 19)) >> x0 >> y0 >> x1 >> y1;
    // At 72 pixels per inch a point is a pixel, so the page is size points square.
    const std::string wrapper = postScript + ".framed.ps", png = postScript + ".reference.png";
    std::ofstream(wrapper) << "%!PS\n<< /PageSize [" << size << ' ' << size << "] >> setpagedevice\n"
                           << size / (x1 - x0) << ' ' << size / (y1 - y0) << " scale " << -x0 << ' ' << -y0
                           << " translate\n(" << postScript << ") run\n";
    Run(folder, {gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "--permit-file-read=" + folder + "/", "-sDEVICE=png16m",
                 "-r72", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-o", png, wrapper});
    return Loaded(png, size);
}

} // namespace

std::vector<std::string> MissingPrograms()
{
    std::vector<std::string> missing;
    for (const auto& [name, path] : Programs())
        if (path.empty() || !fs::exists(path))
            missing.push_back(name);
    return missing;
}

void WriteCorpus(const std::vector<CorpusFile>& files, const std::string& folder)
{
    std::map<Writer, std::vector<const CorpusFile*>> byWriter;
    for (const CorpusFile& file : files)
        byWriter[file.writer].push_back(&file);
    for (const auto& [writer, written] : byWriter)
        WriteWith(writer, written, folder + "/" + Folder(writer));
}

QImage ReferenceDrawing(const CorpusFile& file, const std::string& folder, int size)
{
    const std::string metafile = folder + "/" + file.name;
    const fs::path written(metafile);
    const std::string work = written.parent_path().string();
    const Bytes bytes = ReadFileBytes(metafile);
    std::string svg;
    ViewBox box;
    switch (file.reference) {
    case Reference::SourceSvg:
        svg = ReadText(SourcePath(file, work));
        box = PictureFrame(bytes, 96, 0, 0);
        break;
    case Reference::Fig2devSvg: {
        const std::string drawn = metafile + ".fig.svg";
        Run(work, {Program("fig2dev"), "-L", "svg", SourcePath(file, work), drawn});
        svg = ReadText(drawn);
        box = PictureFrame(bytes, 1200, 0, 0);
        break;
    }
    case Reference::Ghostscript: return GhostscriptDrawing(SourcePath(file, work), work, size);
    case Reference::Emf2svg: {
        const std::string drawn = metafile + ".emf2svg.svg";
        Run(work, {Program("emf2svg-conv"), "-i", metafile, "-o", drawn});
        svg = ReadText(drawn);
        box = DeviceFrame(bytes);
        break;
    }
    }
    const std::string framed = metafile + ".reference.svg", png = metafile + ".reference.png";
    std::ofstream(framed, std::ios::binary) << Framed(svg, box, size);
    Run(work, {Program("rsvg-convert"), "--background-color=white", "-o", png, framed});
    return Loaded(png, size);
}

} // namespace ruvelt::test
