#include "toolkit/ComboBox.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace ruvelt {

namespace {

// List rows of a fixed height.
class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

} // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The text is free: no completion from the list, and Return does not add
    // the text to the list.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // The program's own changes block the signals, so every signal that
    // arrives here is a change of the user's.
    connect(this, &QComboBox::editTextChanged, this, [this] { RaiseEvent(OnChange, this); });
}

QStringList TComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TComboBox::SetItems(const QStringList& items)
{
    const QSignalBlocker blocker(this);
    const QString text = currentText();
    clear();
    addItems(items);
    setEditText(text);
}

int TComboBox::MaxLength() const
{
    return lineEdit()->maxLength();
}

void TComboBox::SetMaxLength(int length)
{
    lineEdit()->setMaxLength(length > 0 ? length : 32767);
}

void TComboBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    setItemDelegate(new RowDelegate(height, this));
}

void TComboBox::SetText(const QString& text)
{
    const QSignalBlocker blocker(this);
    setEditText(text);
}

} // namespace ruvelt
