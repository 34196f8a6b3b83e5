#pragma once

#include <QLabel>

class QFontMetrics;

namespace ruvelt {

// A line of text that takes no focus. With AutoSize it is exactly as wide as
// its text and one line high; with WordWrap as well it keeps its width,
// breaks the text at words and is as high as the lines need. FocusControl
// names the control of the same window that the label labels: a screen
// reader reads the caption as that control's name. It is a QLabel, with no
// text of its own, only so that it can be the control's buddy: that is how
// the control itself tells a screen reader which label labels it.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(QString FocusControl MEMBER focusControl_)

public:
    explicit TLabel(QWidget* parent);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    // The control FocusControl names, once the window holds it.
    QWidget* FocusControlWidget() const;
    // Draws the label at once, before the call returns.
    void Repaint() { repaint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int TextFlags() const;
    int SingleLineWidth(const QFontMetrics& metrics) const;
    void AdjustBounds();

    QString caption_;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    QString focusControl_;
};

} // namespace ruvelt
