#include "toolkit/Form.h"

#include "toolkit/Application.h"
#include "toolkit/Button.h"
#include "toolkit/Fonts.h"
#include "toolkit/FormLoader.h"
#include "toolkit/Menu.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace ruvelt {

TForm::TForm(const QString& unitName)
{
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    client_ = new QWidget(this);
    layout_->addWidget(client_);

    LoadLayout(*this, ResourceFile(unitName + QStringLiteral(".ui")));
    ScaleToScreen();
    FitToControls();
    ApplyFrame();
}

void TForm::SetMenu(TMainMenu* menu)
{
    layout_->setMenuBar(menu);
}

// The layout is stored for 96 dpi: the window font follows the screen's
// setting, and when the text "0" in it is no longer 13 pixels high, every
// position, size and control font follows that height.
void TForm::ScaleToScreen()
{
    const double dpi = ScreenDpi();
    const QFont windowFont = ScreenFont(font(), PointsToPixels(font().pointSize(), dpi));
    const int textHeight = TextHeight(windowFont);
    const auto scale = [&](int value) { return MulDiv(value, textHeight, DesignedTextHeight); };
    const bool rescale = textHeight != DesignedTextHeight && textHeight > 0;

    setFont(windowFont);
    for (QWidget* control : controls_) {
        if (control->testAttribute(Qt::WA_SetFont) && control->font().pointSize() > 0) {
            int pixels = PointsToPixels(control->font().pointSize(), dpi);
            if (rescale)
                pixels = scale(pixels);
            control->setFont(ScreenFont(control->font(), pixels));
        }
        if (rescale) {
            const QRect g = control->geometry();
            control->setGeometry(scale(g.x()), scale(g.y()), scale(g.width()), scale(g.height()));
            // A list's row height is a design size too.
            const QVariant itemHeight = control->property("ItemHeight");
            if (itemHeight.isValid() && itemHeight.toInt() > 0)
                control->setProperty("ItemHeight", scale(itemHeight.toInt()));
        }
    }
    if (rescale)
        designedBounds_.setSize({scale(designedBounds_.width()), scale(designedBounds_.height())});
}

// AutoSize: the client area is the bounding box of the controls, which move
// together so that the box starts at the client origin.
void TForm::FitToControls()
{
    QSize clientSize = designedBounds_.size();
    if (autoSize_) {
        QRect box;
        for (QWidget* control : controls_)
            if (control->parentWidget() == client_ && !control->isHidden())
                box = box.united(control->geometry());
        for (QWidget* control : controls_)
            if (control->parentWidget() == client_)
                control->move(control->pos() - box.topLeft());
        clientSize = box.size();
    }
    client_->setFixedSize(clientSize);
}

void TForm::ApplyFrame()
{
    const QStringList icons = borderIcons_.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    Qt::WindowFlags flags = (borderStyle_ == QLatin1String("bsDialog") ? Qt::Dialog : Qt::Window)
        | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.contains(QLatin1String("biSystemMenu"))) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // A dialog frame has a close button only; it shows no icon because
        // only the main window is given one.
        if (icons.contains(QLatin1String("biMinimize")) && borderStyle_ != QLatin1String("bsDialog"))
            flags |= Qt::WindowMinimizeButtonHint;
    }
    setWindowFlags(flags);

    // Neither border can be resized: the window takes the size its client
    // area and menu bar need, as minimum and maximum both.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    layout_->activate();
    if (position_ == QLatin1String("poDesigned"))
        move(designedBounds_.topLeft());
}

void TForm::Show()
{
    if (isHidden()) {
        TForm* main = Application ? Application->MainForm() : nullptr;
        if (main && main != this && main->windowHandle()) {
            // Stands for the main window on the desktop: no task-bar entry
            // of its own.
            winId();
            windowHandle()->setTransientParent(main->windowHandle());
        }
        if (position_ == QLatin1String("poScreenCenter") && !placed_) {
            const QRect screenArea = screen()->geometry();
            const QSize outer = frameGeometry().size();
            move(screenArea.x() + std::max(0, (screenArea.width() - outer.width()) / 2),
                 screenArea.y() + std::max(0, (screenArea.height() - outer.height()) / 2));
        }
        placed_ = true;
        show();
    }
    raise();
    activateWindow();
}

void TForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && Application && Application->MainForm() == this)
        Application->MainFormStateChanged(isMinimized());
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (TButton* button = DefaultButton(); button && button->isEnabled() && button->isVisible()) {
            button->Click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!focusWidget())
        FocusFirstControl();
}

void TForm::FocusFirstControl()
{
    for (QWidget* control : tabOrder_)
        if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
}

TButton* TForm::DefaultButton() const
{
    for (QWidget* control : controls_)
        if (auto* button = qobject_cast<TButton*>(control); button && button->Default())
            return button;
    return nullptr;
}

} // namespace ruvelt
