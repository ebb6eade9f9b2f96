/*
 * Plays the watcher and the panel on one bus connection of its own. Items arrive through
 * RegisterStatusNotifierItem() and leave when their owner drops off the bus or stop() clears them;
 * items_ and owners_ are changed together, so one index means the same item in both. The reading
 * and clicking methods keep nothing: each splits the item's text into service and path, asks the
 * item anew with blocking calls and unpacks the reply.
 */
#include "tests/support/StatusNotifierHost.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace testsupport {

namespace {
const QString WatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");
// The bound for one call, not for a method: menu() and clickMenu() make up to three calls each, so
// a silent item can hold them for 15 s.
constexpr int CallMs = 5000;

// (ia{sv}av): the node's id and properties; its children through `children`.
void readNode(const QDBusArgument &arg, int &id, QVariantMap &properties, QList<QDBusArgument> *children)
{
    // A QDBusArgument is read strictly in order, so the children are stepped through even when the
    // caller does not want them; otherwise the structure could not be closed. Each child sits in a
    // variant and is handed on still packed, for another call of this function.
    arg.beginStructure();
    arg >> id >> properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        if (children)
            children->append(child.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
}
} // namespace

StatusNotifierHost::StatusNotifierHost(const QString &address, QObject *parent)
    : QObject(parent)
    , name_(QStringLiteral("sni-host-%1").arg(quintptr(this)))
    , bus_(QDBusConnection::connectToBus(address, name_))
{
    // An item whose owner leaves the bus is forgotten, as panels do.
    bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(ownerChanged(QString, QString, QString)));
}

StatusNotifierHost::~StatusNotifierHost()
{
    stop();
    QDBusConnection::disconnectFromBus(name_);
}

bool StatusNotifierHost::start()
{
    if (started_)
        return true;
    // The object goes up before the name is taken, because an item may call as soon as it sees the
    // name appear. Exporting all contents also sends this class's signals out on the bus.
    if (!bus_.isConnected() || !bus_.registerObject(WatcherPath, this, QDBusConnection::ExportAllContents))
        return false;
    // Fails when another watcher holds the name; the object is then taken down again, so a later
    // start() begins afresh.
    if (!bus_.registerService(WatcherName)) {
        bus_.unregisterObject(WatcherPath);
        return false;
    }
    started_ = true;
    emit StatusNotifierHostRegistered();
    return true;
}

void StatusNotifierHost::stop()
{
    if (!started_)
        return;
    started_ = false;
    // The items go without an unregistered signal each; they have to register again after the next
    // start(). The count of registrations is kept.
    items_.clear();
    owners_.clear();
    bus_.unregisterService(WatcherName);
    bus_.unregisterObject(WatcherPath);
}

void StatusNotifierHost::RegisterStatusNotifierItem(const QString &service)
{
    // An item names itself by a bus name of its own, or by an object path on
    // the connection that calls.
    const QString owner = message().service();
    // A caller ":1.7" that passes "/StatusNotifierItem" becomes ":1.7/StatusNotifierItem" with
    // owner ":1.7"; one that passes a bus name is kept under that name, which is also its owner.
    // The caller is known only while a bus call is being handled.
    const QString item = service.startsWith(QLatin1Char('/')) ? owner + service : service;
    // Counts repeats too, so a test can see an item register again although the list stays the
    // same.
    ++registrations_;
    if (!items_.contains(item)) {
        items_.append(item);
        owners_.append(service.startsWith(QLatin1Char('/')) ? owner : service);
        emit StatusNotifierItemRegistered(item);
    }
}

void StatusNotifierHost::RegisterStatusNotifierHost(const QString &) {}

void StatusNotifierHost::ownerChanged(const QString &name, const QString &, const QString &newOwner)
{
    // A new owner means the name appeared or changed hands; only an empty one means it is gone.
    if (!newOwner.isEmpty())
        return;
    // Runs backwards because removing an entry shifts those after it, and one connection may own
    // several items.
    for (qsizetype i = owners_.size() - 1; i >= 0; --i) {
        if (owners_.at(i) == name) {
            const QString item = items_.takeAt(i);
            owners_.removeAt(i);
            emit StatusNotifierItemUnregistered(item);
        }
    }
}

QPair<QString, QString> StatusNotifierHost::address(const QString &item) const
{
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    // A bare service name means the item's standard path; ":1.7/StatusNotifierItem" is cut at the
    // first slash, which stays with the path.
    if (slash < 0)
        return {item, QStringLiteral("/StatusNotifierItem")};
    return {item.left(slash), item.mid(slash)};
}

QVariantMap StatusNotifierHost::properties(const QString &item) const
{
    const auto [service, path] = address(item);
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("GetAll"));
    get << ItemInterface;
    const QDBusMessage reply = bus_.call(get, QDBus::Block, CallMs);
    // An error, a timeout or an empty reply all give an empty map.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap map;
    reply.arguments().constFirst().value<QDBusArgument>() >> map;
    return map;
}

QList<QSize> StatusNotifierHost::iconSizes(const QString &item) const
{
    QList<QSize> sizes;
    const QVariant pixmaps = properties(item).value(QStringLiteral("IconPixmap"));
    const QDBusArgument arg = pixmaps.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> width >> height >> bytes;
        arg.endStructure();
        // A picture whose bytes do not fill it is no picture a panel can draw.
        if (bytes.size() == qsizetype(width) * height * 4)
            sizes.append(QSize(width, height));
    }
    arg.endArray();
    return sizes;
}

QString StatusNotifierHost::toolTipTitle(const QString &item) const
{
    const QDBusArgument arg = properties(item).value(QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString iconName, title, text;
    arg.beginStructure();
    arg >> iconName;
    arg.beginArray();
    // The tooltip is icon name, pictures, title, text. The pictures are read only to get past them
    // to the title.
    while (!arg.atEnd()) {
        int w, h;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> text;
    arg.endStructure();
    return title;
}

QList<QPair<int, QString>> StatusNotifierHost::menu(const QString &item) const
{
    QList<QPair<int, QString>> entries;
    const QString service = address(item).first;
    const QString menuPath = properties(item).value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    if (menuPath.isEmpty() || menuPath == QLatin1String("/NO_DBUSMENU"))
        return entries;
    QDBusMessage show = QDBusMessage::createMethodCall(service, menuPath, MenuInterface, QStringLiteral("AboutToShow"));
    // Entry 0 is the menu's root. The call lets the item bring its menu up to date before it is
    // read; its reply is not needed.
    show << 0;
    bus_.call(show, QDBus::Block, CallMs);
    QDBusMessage layout = QDBusMessage::createMethodCall(service, menuPath, MenuInterface, QStringLiteral("GetLayout"));
    // From the root, with no limit of depth and, as the list of names is empty, with all
    // properties. The reply holds a revision number and the layout, hence the two arguments
    // checked below.
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = bus_.call(layout, QDBus::Block, CallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return entries;
    int rootId = -1;
    QVariantMap rootProperties;
    QList<QDBusArgument> children;
    readNode(reply.arguments().at(1).value<QDBusArgument>(), rootId, rootProperties, &children);
    for (const QDBusArgument &child : children) {
        int id = -1;
        QVariantMap properties;
        // No list for grandchildren, so only the top level is returned and a submenu shows as a
        // single entry.
        readNode(child, id, properties, nullptr);
        // The menu protocol lets an item leave out properties that have their default value, so a
        // missing "visible" counts as shown.
        if (properties.value(QStringLiteral("visible"), true).toBool()
            && properties.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
            entries.append({id, properties.value(QStringLiteral("label")).toString()});
    }
    return entries;
}

bool StatusNotifierHost::clickMenu(const QString &item, int id) const
{
    const QString service = address(item).first;
    const QString menuPath = properties(item).value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QDBusMessage show = QDBusMessage::createMethodCall(service, menuPath, MenuInterface, QStringLiteral("AboutToShow"));
    show << 0;
    bus_.call(show, QDBus::Block, CallMs);
    QDBusMessage event = QDBusMessage::createMethodCall(service, menuPath, MenuInterface, QStringLiteral("Event"));
    // The types must match the protocol: the data travels as a variant and the time as an unsigned
    // number, which is why it is 0u and not 0.
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    // True says that the item answered the event, not that the entry's action has finished.
    return bus_.call(event, QDBus::Block, CallMs).type() == QDBusMessage::ReplyMessage;
}

bool StatusNotifierHost::call(const QString &item, const QString &method, const QVariantList &arguments) const
{
    const auto [service, path] = address(item);
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, ItemInterface, method);
    // The values go out with the types they have in the list, so they must fit the method:
    // Activate, for one, takes two ints.
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, CallMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace testsupport
