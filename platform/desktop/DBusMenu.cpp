#include "platform/desktop/DBusMenu.h"

#include <dbusmenuadaptor.h> // generated from protocols/com.canonical.dbusmenu.xml

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <functional>

namespace {

// A label as dbusmenu reads it: '_' marks the access key, so a plain one is doubled.
// Qt marks its access key with '&' and writes a plain one doubled.
QString MenuLabel(const QAction *action)
{
    // Qt's access key is dropped, not translated: "&Play A_B && C" becomes "Play A__B & C".
    const QString text = action->text();
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            // The length is tested first, so a lone '&' at the end is dropped without reading past
            // the text.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                label += QLatin1Char('&');
                ++i;
            }
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// Watches the menu for items added, removed or changed.
class MenuWatch final : public QObject {
public:
    // As a child of the menu, the watch is deleted together with it.
    MenuWatch(QMenu *menu, std::function<void()> changed) : QObject(menu), changed_(std::move(changed))
    {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto type = event->type();
        if (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged)
            changed_();
        // False lets the menu handle the event itself as well.
        return false;
    }

private:
    std::function<void()> changed_;
};

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu *menu, QDBusConnection bus, QObject *parent)
    : QObject(parent), menu_(menu), bus_(bus)
{
    RegisterDBusTypes();
    new DBusMenuAdaptor(this);
    if (menu)
        new MenuWatch(menu, [this] { menuChanged(); });
    exported_ = bus_.isConnected() && bus_.registerObject(QString::fromLatin1(Path), this,
                                                          QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter()
{
    if (exported_)
        bus_.unregisterObject(QString::fromLatin1(Path));
}

bool DBusMenuExporter::calledFromOurBus() const
{
    // The objects are registered on one connection only; a call that reached
    // them some other way (a direct call in this process) is no panel's.
    return calledFromDBus() && connection().name() == bus_.name();
}

QAction *DBusMenuExporter::action(int id) const
{
    // menu_ becomes null by itself when its owner deletes the menu. Ids start at 1, so id 3 is
    // actions.at(2), and an id past the end gives null.
    if (!menu_ || id < 1)
        return nullptr;
    const QList<QAction *> actions = menu_->actions();
    return id <= actions.size() ? actions.at(id - 1) : nullptr;
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList &names) const
{
    QVariantMap all;
    if (id == 0) {
        // Tells the panel that the root node has children to show.
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction *item = action(id)) {
        if (item->isSeparator()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), MenuLabel(item));
            all.insert(QStringLiteral("enabled"), item->isEnabled());
        }
        all.insert(QStringLiteral("visible"), item->isVisible());
    } else {
        return {};
    }
    if (names.isEmpty())
        return all;
    QVariantMap wanted;
    // Names the item does not have are skipped without an error, so the result may be empty.
    for (const QString &name : names) {
        if (all.contains(name))
            wanted.insert(name, all.value(name));
    }
    return wanted;
}

DBusMenuLayoutItem DBusMenuExporter::layout(int parentId, int depth, const QStringList &names) const
{
    DBusMenuLayoutItem item;
    item.id = parentId;
    item.properties = properties(parentId, names);
    // The items hang from the menu itself; they have no children of their own.
    if (parentId == 0 && depth != 0 && menu_) {
        // There is one level of items, so a depth of 1 and a depth of -1 give the same children. A
        // depth of 0 gives the root alone.
        for (int id = 1; id <= menu_->actions().size(); ++id)
            item.children.append({id, properties(id, names), {}});
    }
    return item;
}

bool DBusMenuExporter::event(int id, const QString &eventId)
{
    QAction *item = action(id);
    // Id 0 is the menu itself, which exists but has nothing to trigger.
    if (!item)
        return id == 0;
    // A disabled item or a separator ignores the click but still returns true, since it exists.
    // The action is also the timer's context, so an action deleted before the timer fires is not
    // triggered.
    if (eventId == QLatin1String("clicked") && item->isEnabled() && !item->isSeparator()) {
        // After the reply: the item may end the program.
        QTimer::singleShot(0, item, [item] { item->trigger(); });
    }
    return true;
}

void DBusMenuExporter::aboutToShow(int id)
{
    // Only emits the menu's signal, so that its slots can bring the items up to date; the QMenu
    // itself is not opened.
    if (id == 0 && menu_)
        emit menu_->aboutToShow();
}

// The calls of the bus, as the generated adaptor forwards them; each is
// answered only on the bus the menu was exported on.
uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                 DBusMenuLayoutItem &layout)
{
    if (calledFromOurBus())
        layout = this->layout(parentId, recursionDepth, propertyNames);
    return revision();
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int> &ids,
                                                                const QStringList &propertyNames)
{
    DBusMenuItemPropertiesList list;
    if (!calledFromOurBus())
        return list;
    for (int id : ids) {
        const QVariantMap found = properties(id, propertyNames);
        if (!found.isEmpty())
            list.append({id, found});
    }
    return list;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString &name)
{
    const QVariantMap found = calledFromOurBus() ? properties(id, {name}) : QVariantMap();
    return QDBusVariant(found.value(name, QString()));
}

void DBusMenuExporter::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    if (calledFromOurBus())
        event(id, eventId);
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList &events)
{
    QList<int> errors;
    for (const DBusMenuEvent &one : events) {
        if (!calledFromOurBus() || !event(one.id, one.eventId))
            errors.append(one.id);
    }
    return errors;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    if (calledFromOurBus())
        aboutToShow(id);
    return false; // the layout is as the panel last read it
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    for (int id : ids) {
        if (id == 0 && calledFromOurBus())
            aboutToShow(id);
        else if (id != 0)
            idErrors.append(id);
    }
    return {};
}

void DBusMenuExporter::menuChanged()
{
    ++revision_;
    emit LayoutUpdated(revision_, 0);
}

