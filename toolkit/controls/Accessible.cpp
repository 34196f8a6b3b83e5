/*
 * Gives Qt's accessibility layer interfaces for three toolkit classes that it would otherwise
 * treat as plain widgets. InstallAccessibleControls registers MakeAccessible as a factory, and Qt
 * calls it with an object's class name. It answers for TLabel, TImage and TPanel, and returns
 * nullptr for anything else so that Qt keeps its usual handling.
 */
#include "toolkit/controls/Accessible.h"

#include "toolkit/controls/Image.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Panel.h"

#include <QAccessibleWidget>

namespace ruvelt {

namespace {

class AccessibleLabel final : public QAccessibleWidget {
public:
    explicit AccessibleLabel(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        // An accessibleName set on the label wins. Otherwise the caption is read with every '&'
        // removed, so "&Save" reads as "Save".
        if (kind == QAccessible::Name && Label()->accessibleName().isEmpty())
            return QString(Label()->Caption()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        // The labelled control is looked up again on each query, so a FocusControl added to the
        // window later is still found. It is added only when the caller asks for the Labelled
        // relation.
        if (QWidget* control = Label()->FocusControlWidget(); control && (match & QAccessible::Labelled))
            found.append({QAccessible::queryAccessibleInterface(control), QAccessible::Labelled});
        return found;
    }

private:
    TLabel* Label() const { return static_cast<TLabel*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object)
{
    // Qt passes the full class name that the meta-object reports, namespace included, and the
    // casts below rely on that match.
    if (className == QLatin1String("ruvelt::TLabel"))
        return new AccessibleLabel(static_cast<TLabel*>(object));
    if (className == QLatin1String("ruvelt::TImage"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    if (className == QLatin1String("ruvelt::TPanel"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    return nullptr;
}

} // namespace

void InstallAccessibleControls()
{
    QAccessible::installFactory(MakeAccessible);
}

} // namespace ruvelt
