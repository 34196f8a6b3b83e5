/*
 * Draws a TPicture's graphic in a widget, at its own size or stretched to the widget. A change of
 * the picture clears drawFailed_ and schedules a repaint. paintEvent draws through the host's
 * DispatchPaint, so a failure is reported there and then skipped until the picture changes.
 */
#include "toolkit/controls/Image.h"

#include "imaging/graphic/Graphic.h"
#include "toolkit/controls/Event.h"
#include "toolkit/controls/QtCanvas.h"
#include "toolkit/controls/ResourceFile.h"

#include <QFile>
#include <QPainter>

namespace ruvelt {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    picture_.SetOnChange([this] {
        drawFailed_ = false;
        update();
    });
}

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::LoadPicture(const QString& resourceName)
{
    pictureFile_ = resourceName;
    // The name is stored before loading, so it is kept even if loading throws. The picture's
    // change callback repaints the control.
    picture_.LoadFromFile(QFile::encodeName(ResourceFile(resourceName)).toStdString());
}

void TImage::paintEvent(QPaintEvent*)
{
    TGraphic* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty() || drawFailed_)
        return;
    QPainter painter(this);
    QtCanvas canvas(painter);
    const TRect dest = stretch_ ? TRect{0, 0, width(), height()} : TRect{0, 0, graphic->Width(), graphic->Height()};
    CurrentControlHost().DispatchPaint([&] {
        try {
            graphic->Draw(canvas, dest);
        } catch (...) {
            // The flag is set before rethrowing, so the host still reports this failure while
            // later paints return early.
            drawFailed_ = true;
            throw;
        }
    });
}

} // namespace ruvelt
