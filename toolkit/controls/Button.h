#pragma once

#include "toolkit/controls/Event.h"

#include <QPushButton>

namespace ruvelt {

// A push button. Its caption has no access key; Default makes Enter press it
// wherever the focus is in its window; ModalResult is given to the window
// when it is pressed, through ModalResultGiven, to which the window listens.
class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    explicit TButton(QWidget* parent);

    QString Caption() const { return text(); }
    // Caption and enabled state are drawn at once, before the call returns,
    // as a button of the system does; setting the value it has does nothing.
    void SetCaption(const QString& caption);
    bool Enabled() const { return isEnabled(); }
    // A button that loses its enabled state while it has the focus leaves
    // the focus with its window, not with the next control.
    void SetEnabled(bool enabled);
    bool Default() const { return default_; }
    void SetDefault(bool isDefault);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    void Repaint() { repaint(); }

    // Presses the button: ModalResultGiven, then OnClick.
    void Click();

    TNotifyEvent OnClick;

signals:
    // A press of a button whose ModalResult is not mrNone, before OnClick.
    void ModalResultGiven(int result);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool default_ = false;
    int modalResult_ = 0;
};

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;

} // namespace ruvelt
