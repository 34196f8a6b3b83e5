#include "toolkit/controls/Button.h"

#include <QKeyEvent>

namespace ruvelt {

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void TButton::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    repaint();
}

void TButton::SetEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    // The window's focus child, whether or not the window is active just now
    // (it may be waiting to become active again after a dialog).
    if (!enabled && window()->focusWidget() == this)
        window()->setFocus(Qt::OtherFocusReason);
    setEnabled(enabled);
    repaint();
}

void TButton::SetDefault(bool isDefault)
{
    default_ = isDefault;
    setDefault(isDefault); // the thicker frame of the default button
}

void TButton::Click()
{
    if (modalResult_ != mrNone)
        emit ModalResultGiven(modalResult_);
    RaiseEvent(OnClick, this);
}

// Enter presses the focused button, as Space does.
void TButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace ruvelt
