#pragma once

#include "imaging/picture/Picture.h"

#include <QWidget>

namespace ruvelt {

// Shows a picture. With Stretch the picture fills the whole control;
// without, it is drawn at its own size at the top-left corner. Where there
// is no picture, or an empty one, the window's colour shows through.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    // A picture stored with the layout: a file in the resources folder.
    Q_PROPERTY(QString Picture READ PictureFile WRITE LoadPicture)

public:
    explicit TImage(QWidget* parent);

    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    // The picture holder; a new picture marks the control for repainting.
    TPicture& Picture() { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString PictureFile() const { return pictureFile_; }
    void LoadPicture(const QString& resourceName);

    TPicture picture_;
    bool stretch_ = false;
    QString pictureFile_;
    // A picture whose drawing failed is reported once and then left out,
    // rather than raising the same failure at every paint.
    bool drawFailed_ = false;
};

} // namespace ruvelt
