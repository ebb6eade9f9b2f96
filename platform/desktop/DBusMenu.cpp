/*
 * Carries a QMenu over D-Bus. The stream operators turn the menu structures into their wire form
 * and back, the adaptor takes the panel's calls and passes them to the exporter, and the exporter
 * answers from the menu's current actions. Item ids are positions in the action list, so nothing
 * is cached, and adding or removing an action shifts the ids behind it at once. A watch on the
 * menu raises the revision and emits LayoutUpdated, on which the panel can read the layout again.
 */
#include "platform/desktop/DBusMenu.h"

#include <QAction>
#include <QDBusAbstractAdaptor>
#include <QDBusMetaType>
#include <QEvent>
#include <QMenu>
#include <QTimer>

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    // A D-Bus signature cannot contain itself, so each child travels inside a variant. Streaming
    // that variant comes back to this operator for the child's own children, which needs the type
    // registered by RegisterDBusMenuTypes().
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.beginArray();
    // A reused item must not keep the children of an earlier read.
    item.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // QtDBus leaves a structure inside a variant packed as a QDBusArgument; reading it into
        // childItem recurses one level down.
        const QDBusArgument inner = child.variant().value<QDBusArgument>();
        DBusMenuLayoutItem childItem;
        inner >> childItem;
        item.children.append(childItem);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemProperties &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemProperties &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event)
{
    arg.beginStructure();
    // The order of the fields makes the wire signature, so the reader below must take them in the
    // same order.
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event)
{
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuRemovedProperties &item)
{
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuRemovedProperties &item)
{
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}

void RegisterDBusMenuTypes()
{
    // The lambda initialises a function-local static, so the registrations run on the first call
    // and later calls skip them.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<DBusMenuRemovedProperties>();
        qDBusRegisterMetaType<DBusMenuRemovedPropertiesList>();
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// The interface as the panels call it; everything is the exporter's.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenuExporter *menu) : QDBusAbstractAdaptor(menu), menu_(menu)
    {
        // Relays the exporter's signals to the adaptor's signals of the same signature. Without
        // it, LayoutUpdated emitted by the exporter would not reach the bus.
        setAutoRelaySignals(true);
    }
    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public slots:
    // The return value goes out ahead of the reference parameter, so the reply is the revision,
    // then the layout. A call from elsewhere gets the revision and an untouched layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, DBusMenuLayoutItem &layout)
    {
        if (menu_->calledFromOurBus())
            layout = menu_->layout(parentId, recursionDepth, propertyNames);
        return menu_->revision();
    }
    DBusMenuItemPropertiesList GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames)
    {
        DBusMenuItemPropertiesList list;
        if (!menu_->calledFromOurBus())
            return list;
        for (int id : ids) {
            const QVariantMap properties = menu_->properties(id, propertyNames);
            // Ids without an item, and items with none of the names asked for, are left out of the
            // reply.
            if (!properties.isEmpty())
                list.append({id, properties});
        }
        return list;
    }
    QDBusVariant GetProperty(int id, const QString &name)
    {
        const QVariantMap properties = menu_->calledFromOurBus() ? menu_->properties(id, {name}) : QVariantMap();
        // A D-Bus variant must hold some value, so an unknown item or name is answered with an
        // empty string.
        return QDBusVariant(properties.value(name, QString()));
    }
    void Event(int id, const QString &eventId, const QDBusVariant &, uint)
    {
        if (menu_->calledFromOurBus())
            menu_->event(id, eventId);
    }
    QList<int> EventGroup(const DBusMenuEventList &events)
    {
        QList<int> errors;
        for (const DBusMenuEvent &event : events) {
            // Gathers the ids that event() did not find; on a call from elsewhere that is all of
            // them.
            if (!menu_->calledFromOurBus() || !menu_->event(event.id, event.eventId))
                errors.append(event.id);
        }
        return errors;
    }
    bool AboutToShow(int id)
    {
        if (menu_->calledFromOurBus())
            menu_->aboutToShow(id);
        return false; // the layout is as the panel last read it
    }
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        for (int id : ids) {
            // Only the menu itself, id 0, can open. The items have no submenus, so their ids go
            // back as errors.
            if (id == 0 && menu_->calledFromOurBus())
                menu_->aboutToShow(id);
            else if (id != 0)
                idErrors.append(id);
        }
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const DBusMenuItemPropertiesList &updatedProps,
                                const DBusMenuRemovedPropertiesList &removedProps);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter *menu_;
};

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
    RegisterDBusMenuTypes();
    // Owned by this object as its parent, and made before registerObject, which exports the
    // adaptors attached to the object.
    new DBusMenuAdaptor(this);
    if (menu)
        new MenuWatch(menu, [this] { menuChanged(); });
    // Stays false without a bus or when the path is already taken on this connection, and the
    // destructor then leaves the path alone.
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

void DBusMenuExporter::menuChanged()
{
    // Raised before the signal, so a GetLayout that follows returns the number just announced.
    // Parent 0 means the whole layout has changed: the first change announces revision 2.
    ++revision_;
    emit LayoutUpdated(revision_, 0);
}

#include "DBusMenu.moc"
