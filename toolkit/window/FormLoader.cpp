/*
 * Reads a Qt Designer layout into a tree of Nodes, then walks that tree to build a TForm: the
 * window's own properties and designed bounds, its menu commands, its controls, menu bar and file
 * dialogs, and last the tab order. LayoutReader keeps the form, the file name used in every fault,
 * and a map of menu items by name. MakeMenuItem fills that map and BuildMenu reads it, so every
 * command and submenu must be made before a menu adds it. Each problem in the layout ends in
 * Fault, which never returns, so building stops at the first one.
 */
#include "toolkit/window/FormLoader.h"

#include "runtime/Exception.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/ComboBox.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Menu.h"
#include "toolkit/controls/Panel.h"
#include "toolkit/window/FileDialog.h"
#include "toolkit/window/Form.h"

#include <QFile>
#include <QFont>
#include <QMenu>
#include <QRect>
#include <QVariant>
#include <QXmlStreamReader>

#include <map>
#include <vector>

namespace ruvelt {

namespace {

// One element of the layout file with what it holds.
struct Node {
    QString tag;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<Node> children;

    QString Attribute(const char* name) const { return attributes.value(QLatin1String(name)).toString(); }
    // The first child with that tag, or null; later children with the same tag are never looked
    // at.
    const Node* Child(QLatin1String childTag) const
    {
        for (const Node& child : children)
            if (child.tag == childTag)
                return &child;
        return nullptr;
    }
};

// Entered with the reader on a start element, it reads up to the matching end element and recurses
// into each nested start element, so on return the reader stands on that end. Character chunks are
// joined, whitespace between children included. On malformed input the loop stops at atEnd and
// returns a partial node, which Read rejects through hasError.
Node ReadNode(QXmlStreamReader& xml)
{
    Node node{xml.name().toString(), xml.attributes(), {}, {}};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            node.children.push_back(ReadNode(xml));
        else if (xml.isCharacters())
            node.text += xml.text();
        else if (xml.isEndElement())
            break;
    }
    return node;
}

class LayoutReader {
public:
    LayoutReader(TForm& form, QString fileName) : form_(form), fileName_(std::move(fileName)) {}

    void Read()
    {
        QFile file(fileName_);
        if (!file.open(QIODevice::ReadOnly))
            Raise(Failure::CannotOpenFile, {QFile::encodeName(fileName_).toStdString()}, file.errorString().toStdString());
        QXmlStreamReader xml(&file);
        // The root element must be named ui; anything else is refused before any of the tree is
        // read.
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("ui"))
            Fault("it is not a Qt Designer layout");
        const Node ui = ReadNode(xml);
        // A syntax error found partway through is only reported here, after ReadNode has returned
        // what it had read.
        if (xml.hasError())
            Fault(xml.errorString() + QStringLiteral(" at line ") + QString::number(xml.lineNumber()));
        // Only the first widget directly under ui is taken as the window.
        const Node* window = ui.Child(QLatin1String("widget"));
        if (!window)
            Fault("it holds no window");
        BuildWindow(*window);
        // The tab order is read last because it looks up controls by name among the form's
        // children, which must already exist.
        if (const Node* tabStops = ui.Child(QLatin1String("tabstops")))
            BuildTabOrder(*tabStops);
    }

private:
    // Being noreturn lets Value and MakeControl end on a Fault without a return statement.
    [[noreturn]] void Fault(const QString& what) const
    {
        Raise(Failure::InvalidLayout, {fileName_.toStdString(), what.toStdString()});
    }

    // Converts a property's first child element by its tag. For example, a rect with x 10, y 20,
    // width 300 and height 200 gives QRect(10, 20, 300, 200); a missing or non-numeric part counts
    // as 0. Values of kind enum and set are kept as their text, such as "bsSingle".
    QVariant Value(const Node& property) const
    {
        if (property.children.empty())
            Fault(QStringLiteral("property %1 has no value").arg(property.Attribute("name")));
        const Node& value = property.children.front();
        const auto number = [&](const char* tag) {
            const Node* child = value.Child(QLatin1String(tag));
            return child ? child->text.toInt() : 0;
        };
        if (value.tag == QLatin1String("string") || value.tag == QLatin1String("enum")
            || value.tag == QLatin1String("set"))
            return value.text;
        if (value.tag == QLatin1String("bool"))
            return value.text == QLatin1String("true");
        if (value.tag == QLatin1String("number"))
            return value.text.toInt();
        if (value.tag == QLatin1String("rect"))
            return QRect(number("x"), number("y"), number("width"), number("height"));
        if (value.tag == QLatin1String("stringlist")) {
            QStringList list;
            for (const Node& item : value.children)
                list << item.text;
            return list;
        }
        if (value.tag == QLatin1String("font")) {
            QFont font;
            if (const Node* family = value.Child(QLatin1String("family")))
                font.setFamily(family->text);
            font.setPointSize(number("pointsize"));
            const Node* bold = value.Child(QLatin1String("bold"));
            font.setBold(bold && bold->text == QLatin1String("true"));
            const Node* italic = value.Child(QLatin1String("italic"));
            font.setItalic(italic && italic->text == QLatin1String("true"));
            return font;
        }
        Fault(QStringLiteral("property %1 has a value of kind %2").arg(property.Attribute("name"), value.tag));
    }

    void SetProperty(QObject& object, const QString& name, const QVariant& value) const
    {
        // setProperty makes a dynamic property of a name the class does not
        // declare, and says so by returning false.
        if (!object.setProperty(name.toLatin1().constData(), value))
            Fault(QStringLiteral("%1 has no property %2").arg(object.objectName(), name));
    }

    // Applies the node's properties in file order. The renamed map turns a Designer name into the
    // class's own property name before it is set.
    void ApplyProperties(QObject& object, const Node& node, const std::map<QString, QString>& renamed = {})
    {
        for (const Node& child : node.children)
            if (child.tag == QLatin1String("property")) {
                QString name = child.Attribute("name");
                if (const auto found = renamed.find(name); found != renamed.end())
                    name = found->second;
                SetProperty(object, name, Value(child));
            }
    }

    // The geometry property is not set on the form; it is kept as the designed bounds. Every other
    // window property must be one the form declares.
    void BuildWindow(const Node& window)
    {
        form_.setObjectName(window.Attribute("name"));
        for (const Node& child : window.children)
            if (child.tag == QLatin1String("property")) {
                if (child.Attribute("name") == QLatin1String("geometry"))
                    form_.SetDesignedBounds(Value(child).toRect());
                else
                    SetProperty(form_, child.Attribute("name"), Value(child));
            }
        // Menu commands first: the menu bar refers to them by name.
        for (const Node& child : window.children)
            if (child.tag == QLatin1String("action"))
                MakeMenuItem(child);
        // Controls are parented to the client area below the menu bar, not to the form itself.
        BuildChildren(window, form_.ClientArea());
    }

    void BuildChildren(const Node& node, QWidget* parent)
    {
        for (const Node& child : node.children)
            if (child.tag == QLatin1String("widget"))
                BuildComponent(child, parent);
    }

    // The menu bar and dialogs are owned by the form and are never added as controls; a dialog's
    // nested elements are ignored. A control is registered with the form, given its properties,
    // and then its own child widgets are built inside it, as controls inside a TPanel are.
    void BuildComponent(const Node& node, QWidget* parent)
    {
        const QString kind = node.Attribute("class");
        if (kind == QLatin1String("TMainMenu")) {
            auto* menu = new TMainMenu(&form_);
            menu->setObjectName(node.Attribute("name"));
            BuildMenu(node, *menu);
            form_.SetMenu(menu);
            return;
        }
        if (kind == QLatin1String("TOpenDialog") || kind == QLatin1String("TSaveDialog")) {
            // Both kinds are held as TOpenDialog, of which TSaveDialog is a subclass.
            TOpenDialog* dialog = kind == QLatin1String("TSaveDialog") ? new TSaveDialog(&form_) : new TOpenDialog(&form_);
            dialog->setObjectName(node.Attribute("name"));
            ApplyProperties(*dialog, node);
            return;
        }
        QWidget* control = MakeControl(kind, parent);
        control->setObjectName(node.Attribute("name"));
        form_.AddControl(control);
        ApplyProperties(*control, node);
        BuildChildren(node, control);
    }

    // An unknown class is a fault, not a plain widget.
    QWidget* MakeControl(const QString& kind, QWidget* parent) const
    {
        if (kind == QLatin1String("TButton"))
            return new TButton(parent);
        if (kind == QLatin1String("TLabel"))
            return new TLabel(parent);
        if (kind == QLatin1String("TComboBox"))
            return new TComboBox(parent);
        if (kind == QLatin1String("TImage"))
            return new TImage(parent);
        if (kind == QLatin1String("TPanel"))
            return new TPanel(parent);
        Fault(QStringLiteral("no control is of the class %1").arg(kind));
    }

    // Used both for commands and for submenus. An item whose name is already in the map replaces
    // the earlier one there, so a later addaction finds the newer item.
    TMenuItem* MakeMenuItem(const Node& node)
    {
        auto* item = new TMenuItem(&form_);
        item->setObjectName(node.Attribute("name"));
        // Designer calls an action's caption "text" and a menu's "title".
        ApplyProperties(*item, node, {{QStringLiteral("text"), QStringLiteral("Caption")},
                                      {QStringLiteral("title"), QStringLiteral("Caption")}});
        menuItems_[item->objectName()] = item;
        return item;
    }

    // A menu bar or menu: its submenus, then its entries in the order given.
    void BuildMenu(const Node& node, QWidget& menu)
    {
        for (const Node& child : node.children) {
            if (child.tag == QLatin1String("widget") && child.Attribute("class") == QLatin1String("QMenu")) {
                // The submenu is only registered here; it shows in this menu through an addaction
                // naming it, which must come after this element or the lookup fails.
                TMenuItem* item = MakeMenuItem(child);
                BuildMenu(child, *item->Items());
            } else if (child.tag == QLatin1String("addaction")) {
                const auto found = menuItems_.find(child.Attribute("name"));
                if (found == menuItems_.end())
                    Fault(QStringLiteral("the menu %1 names no entry %2").arg(node.Attribute("name"), child.Attribute("name")));
                menu.addAction(found->second);
            }
        }
    }

    // Chains each pair of stops: for stops A, B, C it calls setTabOrder(A, B) and then
    // setTabOrder(B, C). findChild searches the whole form and takes the first object with that
    // name.
    void BuildTabOrder(const Node& tabStops)
    {
        std::vector<QWidget*> order;
        for (const Node& stop : tabStops.children) {
            auto* control = form_.findChild<QWidget*>(stop.text);
            if (!control)
                Fault(QStringLiteral("the tab order names no control %1").arg(stop.text));
            if (!order.empty())
                QWidget::setTabOrder(order.back(), control);
            order.push_back(control);
        }
        form_.SetTabOrder(std::move(order));
    }

    TForm& form_;
    QString fileName_;
    // Menu commands and submenus by object name, filled by MakeMenuItem and read by BuildMenu.
    std::map<QString, TMenuItem*> menuItems_;
};

} // namespace

void LoadLayout(TForm& form, const QString& fileName)
{
    LayoutReader(form, fileName).Read();
}

} // namespace ruvelt
