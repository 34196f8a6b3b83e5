#pragma once

#include "toolkit/controls/Event.h"

#include <QComboBox>

#include <string>

namespace ruvelt {

// An editable drop-down box. OnChange runs once for each change the user
// makes to the text (typing, deleting, cutting, pasting, undoing, picking
// an entry from the list), never for a change the program makes.
class TComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(QString Text READ currentText WRITE SetText)
    Q_PROPERTY(int DropDownCount READ maxVisibleItems WRITE setMaxVisibleItems)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TComboBox(QWidget* parent);

    QStringList Items() const;
    void SetItems(const QStringList& items);
    int MaxLength() const;
    void SetMaxLength(int length);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    // The text as the engine reads it (UTF-8).
    std::string Text() const { return currentText().toStdString(); }
    void SetText(const QString& text);
    void Repaint() { repaint(); }

    TNotifyEvent OnChange;

private:
    int itemHeight_ = 0;
};

} // namespace ruvelt
