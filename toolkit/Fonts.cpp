#include "toolkit/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ruvelt {

namespace {

const QString MsSansSerif = QStringLiteral("MS Sans Serif");
const QString LiberationSans = QStringLiteral("Liberation Sans");
// The pixel size whose strike the font file carries: 8 point at 96 dpi.
constexpr int MsSansSerifStrike = 11;

bool msSansSerifLoaded = false;

} // namespace

int MulDiv(int value, int numerator, int denominator)
{
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

void RegisterWindowFonts()
{
    // Qt forgets the fonts a program added when its application object goes.
    msSansSerifLoaded = QFontDatabase::hasFamily(MsSansSerif)
        || QFontDatabase::addApplicationFont(QStringLiteral(RUVELT_MS_SANS_SERIF_FILE)) >= 0;
}

QFont DesignedWindowFont()
{
    QFont font(MsSansSerif);
    font.setPointSize(8);
    return font;
}

double ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : DesignedDpi;
}

int PointsToPixels(int points, double dpi)
{
    const int designedPixels = MulDiv(points, DesignedDpi, 72);
    return static_cast<int>(std::lround(designedPixels * dpi / DesignedDpi));
}

QFont ScreenFont(const QFont& designed, int pixelSize)
{
    QFont font(designed);
    font.setPixelSize(pixelSize);
    if (font.family() == MsSansSerif && !(msSansSerifLoaded && pixelSize == MsSansSerifStrike))
        font.setFamily(LiberationSans);
    return font;
}

int TextHeight(const QFont& font)
{
    // A line of text in the font: ascent and descent, whatever the character.
    return QFontMetrics(font).height();
}

} // namespace ruvelt
