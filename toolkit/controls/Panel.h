#pragma once

#include <QWidget>

namespace ruvelt {

// A plain area that holds other controls, framed by two bevels of one pixel
// each: the outer one lowered, the inner one raised. It takes its window's
// colour and no focus.
class TPanel : public QWidget {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ruvelt
