#include "toolkit/window/Form.h"

#include "toolkit/controls/Button.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Menu.h"
#include "toolkit/controls/ResourceFile.h"
#include "toolkit/desktop/Desktop.h"
#include "toolkit/window/Fonts.h"
#include "toolkit/window/FormLoader.h"
#include "toolkit/window/Placement.h"
#include "toolkit/window/TitleBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace ruvelt {

namespace {

// A screen reader meets the main window as a frame and a window with the
// dialog frame as a dialog; Qt would call either a plain client area.
QAccessibleInterface* MakeAccessibleForm(const QString& className, QObject* object)
{
    if (className != QLatin1String("ruvelt::TForm"))
        return nullptr;
    const bool dialog = object->property("BorderStyle").toString() == QLatin1String("bsDialog");
    return new QAccessibleWidget(static_cast<QWidget*>(object), dialog ? QAccessible::Dialog : QAccessible::Window);
}

} // namespace

void InstallAccessibleForms()
{
    QAccessible::installFactory(MakeAccessibleForm);
}

TForm::TForm(const QString& unitName)
{
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    client_ = new QWidget(this);
    // The controls keep their place below the menu bar also in a window
    // larger than they need (one started maximized).
    layout_->addWidget(client_, 0, Qt::AlignLeft | Qt::AlignTop);

    LoadLayout(*this, ResourceFile(unitName + QStringLiteral(".ui")));
    NameLabelledControls();
    ScaleToScreen();
    FitToControls();
    ApplyFrame();
}

void TForm::SetMenu(TMainMenu* menu)
{
    layout_->setMenuBar(menu);
}

void TForm::AddControl(QWidget* control)
{
    controls_.push_back(control);
    if (auto* button = qobject_cast<TButton*>(control))
        connect(button, &TButton::ModalResultGiven, this, &TForm::SetModalResult);
}

// A control that a label labels is known to a screen reader by the label's
// caption, unless the layout names it otherwise, and says it is labelled by
// the label (Orca reads a combo box's label only from there).
void TForm::NameLabelledControls()
{
    for (QWidget* control : controls_)
        if (auto* label = qobject_cast<TLabel*>(control))
            if (QWidget* labelled = label->FocusControlWidget()) {
                label->setBuddy(labelled);
                if (labelled->accessibleName().isEmpty())
                    labelled->setAccessibleName(QString(label->Caption()).remove(QLatin1Char('&')));
            }
}

// The layout is stored for 96 dpi: the window font follows the screen's
// setting, and when the text "0" in it is no longer 13 pixels high, every
// position, size and control font follows that height. All of it is in
// logical pixels; Qt's device-pixel ratio then magnifies the result.
void TForm::ScaleToScreen()
{
    const double dpi = ScreenDpi();
    const int windowPixels = PointsToPixels(font().pointSize(), dpi);
    const QFont windowFont = ScreenFont(font(), windowPixels);
    const int textHeight = TextHeight(LayoutFont(font(), windowPixels));
    const auto scale = [&](int value) { return MulDiv(value, textHeight, kDesignedTextHeight); };
    const bool rescale = textHeight != kDesignedTextHeight && textHeight > 0;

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
    // A plain window even for the dialog frame: a window manager keeps a
    // dialog above the windows it belongs to, and no window of ours stays
    // above another.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.contains(QLatin1String("biSystemMenu"))) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // A dialog frame has a close button only; it shows no icon because
        // only the main window is given one.
        if (icons.contains(QLatin1String("biMinimize")) && borderStyle_ != QLatin1String("bsDialog"))
            flags |= Qt::WindowMinimizeButtonHint;
    }
    // Where the desktop draws no title bar, Qt would draw one offering
    // maximize; the form draws its own instead, offering what the flags do.
    // (Qt keeps a frame for a window that asks for caption-bar buttons.)
    if (desktop::DrawsOwnTitleBars()) {
        AddTitleBar(flags.testFlag(Qt::WindowMinimizeButtonHint));
        flags = Qt::Window | Qt::FramelessWindowHint;
    }
    setWindowFlags(flags);

    // Neither border can be resized: the window takes the size its client
    // area and menu bar need, as minimum and maximum both.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    layout_->activate();
    if (position_ == QLatin1String("poDesigned"))
        move(designedBounds_.topLeft());
}

// The title bar above the menu bar, both as rows of the layout: a menu bar
// set as the layout's own is kept at the very top.
void TForm::AddTitleBar(bool minimize)
{
    if (QWidget* menu = layout_->menuBar()) {
        layout_->setMenuBar(nullptr);
        layout_->insertWidget(0, menu);
    }
    layout_->insertWidget(0, new TitleBar(*this, minimize));
}

void TForm::Show()
{
    // A window manager may offer minimize where the frame has no such
    // button (KWin does on the About box); the window comes back from it.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    ShowInPlace();
    raise();
    activateWindow();
}

void TForm::ShowMinimized()
{
    setWindowState(windowState() | Qt::WindowMinimized);
    ShowInPlace();
}

void TForm::ShowMaximized()
{
    maximize_ = AskedMaximize::Asked;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    ShowInPlace();
    raise();
    activateWindow();
}

void TForm::ShowInPlace()
{
    if (isHidden()) {
        if (!placement_) {
            MoveOuterTo(*this, FirstPlace());
            placement_ = new PlaceAgainWhenFramed(*this, [](QWidget& form) {
                static_cast<TForm&>(form).PlaceByOwnFrame();
            });
        }
        show();
        placement_->PlaceIfFramed();
    }
}

// Where the first showing puts the window's outer rectangle: centred on the
// screen, or at the designed corner, moved only as far as it takes to keep
// the window on a screen too small for it.
QPoint TForm::FirstPlace() const
{
    const QSize outer = OuterSize(*this);
    if (position_ == QLatin1String("poScreenCenter"))
        return CentredIn(screen()->geometry(), outer);
    return KeptInside(screen()->availableGeometry(), designedBounds_.topLeft(), outer);
}

void TForm::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window. An accepted close would have Qt destroy
    // the native window, and the new one of the next showing is placed
    // afresh by some window managers: under mutter it then creeps up by its
    // title bar's height at each minimize and restore of the main window.
    event->ignore();
    hide();
    emit Closed();
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The window has a fixed size: it is neither maximized nor full screen,
    // whatever a window manager offers (xfwm4 offers full screen to every
    // window), unless the program was started maximized: that maximize
    // holds until the window, once shown maximized, is restored (the states
    // Qt passes on while it shows the window do not count). The state is
    // put back once this change is through.
    if (windowState() & Qt::WindowMaximized) {
        if (maximize_ == AskedMaximize::Asked && isVisible())
            maximize_ = AskedMaximize::Shown;
    } else if (maximize_ == AskedMaximize::Shown) {
        maximize_ = AskedMaximize::None;
    }
    const Qt::WindowStates unasked = maximize_ != AskedMaximize::None ? Qt::WindowStates(Qt::WindowFullScreen)
                                                                       : Qt::WindowMaximized | Qt::WindowFullScreen;
    if (windowState() & unasked)
        QMetaObject::invokeMethod(
            this, [this, unasked] { setWindowState(windowState() & ~unasked); },
            Qt::QueuedConnection);
    emit MinimizedChanged(isMinimized());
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
    // The main window stands for the program on the taskbar. Both hints go
    // to the native window Qt has made by now and maps after this event.
    if (onTaskbar_)
        desktop::PublishIconName(*this);
    else
        desktop::KeepOffTaskbar(*this);
    if (!(windowFlags() & Qt::WindowMinimizeButtonHint))
        desktop::OfferNoMinimize(*this);
    if (!focusWidget())
        FocusFirstControl();
}

// The first placement took the frame from another window, or none when no
// window was on the screen yet; once the window manager has framed this one,
// the placement is checked against its own frame.
void TForm::PlaceByOwnFrame()
{
    // A maximized window stands where the desktop maximizes it; its place
    // for when it is restored was set before it was shown.
    if (isMaximized())
        return;
    if (const QPoint place = FirstPlace(); place != frameGeometry().topLeft())
        MoveOuterTo(*this, place);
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
