#pragma once

#include "runtime/Exception.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace ruvelt {

class PlaceAgainWhenFramed;
class TButton;
class TMainMenu;

// A window built from its layout in resources/ (a Qt Designer file named
// after the window's unit): fixed border, the caption-bar buttons it asks
// for, designed or centred position, client area fitted to its controls,
// the button-face colour, and the layout scaled to the screen.
class TForm : public QWidget {
    Q_OBJECT
    // "bsSingle" (a fixed window) or "bsDialog" (a fixed dialog frame).
    Q_PROPERTY(QString BorderStyle MEMBER borderStyle_)
    // Any of "biSystemMenu", "biMinimize", joined with "|".
    Q_PROPERTY(QString BorderIcons MEMBER borderIcons_)
    // "poDesigned" (the layout's left and top) or "poScreenCenter" (centred
    // on the screen at the first showing).
    Q_PROPERTY(QString Position MEMBER position_)
    Q_PROPERTY(bool AutoSize MEMBER autoSize_)

public:
    // Makes the window visible (modeless), brought back if it was minimized,
    // and brings it to the front.
    void Show();
    // Makes the window visible minimized, at its place for when it is
    // restored: for a program started minimized.
    void ShowMinimized();
    // Makes the window visible maximized, although it has no maximize
    // button: for a program started maximized. Its place for when it is
    // restored is its first place.
    void ShowMaximized();
    // The window's ordinary close: it hides the window, which keeps its
    // native window for its whole life, and says Closed; the application
    // ends the program at the main window's.
    void Close() { close(); }

    // The main window stands for the program on the taskbar; every other
    // window asks for no entry of its own. Set before the first showing.
    void SetOnTaskbar(bool onTaskbar) { onTaskbar_ = onTaskbar; }

    // Given by a button with a ModalResult when it is pressed; only a modal
    // showing would read it.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // The parent of the controls: the area below the menu bar.
    QWidget* ClientArea() const { return client_; }

    // A component of the layout by name.
    template <class T>
    T* Component(const char* name) const
    {
        T* component = findChild<T*>(QString::fromLatin1(name));
        if (!component)
            Raise(Failure::MissingComponent, {objectName().toStdString(), name});
        return component;
    }

    // Used while the layout is read.
    void SetDesignedBounds(const QRect& bounds) { designedBounds_ = bounds; }
    void SetMenu(TMainMenu* menu);
    void AddControl(QWidget* control);
    void SetTabOrder(std::vector<QWidget*> order) { tabOrder_ = std::move(order); }

signals:
    // Closed by the user or by Close.
    void Closed();
    // Minimized (true) or brought back (false) by the user or the desktop.
    void MinimizedChanged(bool minimized);

protected:
    explicit TForm(const QString& unitName);

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The first showing puts the window at its place; later ones leave it.
    void ShowInPlace();
    void NameLabelledControls();
    void ScaleToScreen();
    void FitToControls();
    void ApplyFrame();
    void AddTitleBar(bool minimize);
    QPoint FirstPlace() const;
    void PlaceByOwnFrame();
    PlaceAgainWhenFramed* placement_ = nullptr; // from the first showing on
    void FocusFirstControl();
    TButton* DefaultButton() const;

    QVBoxLayout* layout_ = nullptr;
    QWidget* client_ = nullptr;
    QRect designedBounds_;
    QString borderStyle_ = QStringLiteral("bsSingle");
    QString borderIcons_ = QStringLiteral("biSystemMenu");
    QString position_ = QStringLiteral("poDesigned");
    bool autoSize_ = false;
    std::vector<QWidget*> controls_; // the layout's controls, for scaling and fitting
    std::vector<QWidget*> tabOrder_;
    int modalResult_ = 0;
    bool onTaskbar_ = false;
    // Asked by ShowMaximized; Shown once the window is visible maximized,
    // and None again after it has been restored.
    enum class AskedMaximize { None, Asked, Shown };
    AskedMaximize maximize_ = AskedMaximize::None;
};

// Tells a screen reader what a form is: a frame, or a dialog for the
// dialog frame. Installed once for each Qt application object.
void InstallAccessibleForms();

} // namespace ruvelt
