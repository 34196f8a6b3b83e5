#include "toolkit/window/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ruvelt {

namespace {

const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
const QString kLiberationSans = QStringLiteral("Liberation Sans");
// The pixel size whose strike the font file carries: 8 point at 96 dpi.
constexpr int kMsSansSerifStrike = 11;
// Liberation Sans is wider than the 8-point face: at 22 pixels, twice the
// strike, "Comments" is 105 pixels against the strike's 2 x 49 and the
// About box's captions would run into their values. Narrowed to 93 % every
// caption is at most as wide as twice the strike's ("Comments" 97,
// "Copyright" 85 against 88). The 12-point face needs no narrowing:
// Liberation Sans at 16 pixels is within a pixel of its widths.
constexpr int kEightPointStretch = 93;

bool msSansSerifLoaded = false;

// On Windows "MS Sans Serif" is the system's own face, which the system
// draws at every size (from its strikes, or by its own substitute).
#ifdef Q_OS_WIN
constexpr bool kSystemDrawsEverySize = true;
#else
constexpr bool kSystemDrawsEverySize = false;
#endif

} // namespace

int MulDiv(int value, int numerator, int denominator)
{
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

void RegisterWindowFonts()
{
    // Qt forgets the fonts a program added when its application object goes.
    msSansSerifLoaded = QFontDatabase::hasFamily(kMsSansSerif)
        || QFontDatabase::addApplicationFont(QStringLiteral(RUVELT_MS_SANS_SERIF_FILE)) >= 0;
}

QFont DesignedWindowFont()
{
    QFont font(kMsSansSerif);
    font.setPointSize(8);
    return font;
}

double ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : kDesignedDpi;
}

double ScreenPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

int PointsToPixels(int points, double dpi)
{
    const int designedPixels = MulDiv(points, kDesignedDpi, 72);
    return static_cast<int>(std::lround(designedPixels * dpi / kDesignedDpi));
}

QFont ScreenFont(const QFont& designed, int pixelSize, double pixelRatio)
{
    QFont font(designed);
    font.setPixelSize(pixelSize);
    const bool strike = msSansSerifLoaded && pixelSize * pixelRatio == kMsSansSerifStrike;
    if (font.family() == kMsSansSerif && !strike && !kSystemDrawsEverySize) {
        font.setFamily(kLiberationSans);
        // Set either way: a control's font takes what it does not set
        // from its window's.
        font.setStretch(designed.pointSize() == 8 ? kEightPointStretch : QFont::Unstretched);
    }
    return font;
}

QFont LayoutFont(const QFont& designed, int pixelSize)
{
    return ScreenFont(designed, pixelSize, 1.0);
}

int TextHeight(const QFont& font)
{
    // A line of text in the font: ascent and descent, whatever the character.
    return QFontMetrics(font).height();
}

} // namespace ruvelt
