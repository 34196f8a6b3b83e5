#include "toolkit/controls/ComboBox.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace ruvelt {

namespace {

// List rows as high as the box's ItemHeight.
class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(TComboBox* box) : QStyledItemDelegate(box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), box_->ItemHeight()};
    }

private:
    const TComboBox* box_;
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
    // The first height replaces the list's own row delegate; later ones,
    // as when the form scales, are read by it.
    if (itemHeight_ == 0 && height > 0)
        setItemDelegate(new RowDelegate(this));
    itemHeight_ = height > 0 ? height : itemHeight_;
}

void TComboBox::SetText(const QString& text)
{
    const QSignalBlocker blocker(this);
    setEditText(text);
}

} // namespace ruvelt
