#include "toolkit/window/TitleBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace ruvelt {

namespace {

constexpr int kBarHeight = 24;
constexpr int kButtonSize = 20;
constexpr int kIconSize = 16;

// A caption-bar button: the style's own glyph, named for a screen reader,
// never taking the focus from the form's controls.
QToolButton* CaptionButton(QWidget& bar, QStyle::StandardPixmap glyph, const QString& name)
{
    auto* button = new QToolButton(&bar);
    button->setIcon(bar.style()->standardIcon(glyph, nullptr, &bar));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

} // namespace

TitleBar::TitleBar(QWidget& form, bool minimize) : QWidget(&form), form_(form)
{
    setObjectName(QStringLiteral("TitleBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    row->setSpacing(0);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("Icon"));
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->setContentsMargins(0, 0, 4, 0);
    row->addWidget(icon_);
    FollowIcon();
    caption_ = new QLabel(form.windowTitle(), this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(caption_, 1);
    if (minimize) {
        QToolButton* button = CaptionButton(*this, QStyle::SP_TitleBarMinButton, QStringLiteral("Minimize"));
        connect(button, &QToolButton::clicked, &form, &QWidget::showMinimized);
        row->addWidget(button);
    }
    QToolButton* close = CaptionButton(*this, QStyle::SP_TitleBarCloseButton, QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, &form, &QWidget::close);
    row->addWidget(close);
    form.installEventFilter(this);
    setFixedHeight(kBarHeight);
    FollowActivation();
}

// The icon of a form given one (the main window); a form given none shows
// none, as the system's caption bars do for a dialog frame, where Qt would
// show the program's.
void TitleBar::FollowIcon()
{
    const bool own = form_.testAttribute(Qt::WA_SetWindowIcon);
    icon_->setPixmap(own ? form_.windowIcon().pixmap(kIconSize, kIconSize) : QPixmap());
    icon_->setVisible(own);
}

// The active window's bar in the highlight colour, as the system's caption
// bars are; an inactive one in the button face.
void TitleBar::FollowActivation()
{
    const bool active = form_.isActiveWindow();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(active ? QPalette::Highlight : QPalette::Button));
    colours.setColor(QPalette::WindowText, colours.color(active ? QPalette::HighlightedText : QPalette::WindowText));
    caption_->setPalette(colours);
    bar_ = colours.color(QPalette::Window);
    update();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &form_) {
        switch (event->type()) {
        case QEvent::WindowIconChange:
            FollowIcon();
            break;
        case QEvent::WindowTitleChange:
            caption_->setText(form_.windowTitle());
            break;
        case QEvent::ActivationChange:
            FollowActivation();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A press on the bar hands the move to the compositor, the only one that
// may move a window on Wayland.
void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && form_.windowHandle()) {
        form_.windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The bar's colour, with a line below it.
void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), bar_);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

} // namespace ruvelt
