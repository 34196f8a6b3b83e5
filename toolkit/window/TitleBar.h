#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QToolButton;

namespace ruvelt {

// The title bar a form draws itself where the desktop draws none (a
// Wayland compositor without server-side decorations): the icon of a form
// that was given one, the caption in full,
// a minimize button where the form asks for one, and a close button; no
// maximize, since the form has a fixed size. Dragging it moves the window
// through the compositor. It is the top row of the form's layout and
// follows the form's caption and activation.
class TitleBar final : public QWidget {
public:
    TitleBar(QWidget& form, bool minimize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FollowIcon();
    void FollowActivation();

    QWidget& form_;
    QLabel* icon_ = nullptr;
    QLabel* caption_ = nullptr;
    QColor bar_;
};

} // namespace ruvelt
