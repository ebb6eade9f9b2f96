#include "platform/desktop/StatusNotifierItem.h"

#include "platform/desktop/DBusMenu.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace {
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A wheel notch in eighths of a degree, as Qt and Plasma count it.
constexpr int Notch = 120;
// What one Scroll call may turn the wheel by.
constexpr long long MostNotchesPerCall = 3;

QString Watcher() { return QString::fromLatin1(StatusNotifierItem::WatcherService); }

// The interface as the panels call it; everything is the item's.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconThemePath READ Empty)
    Q_PROPERTY(QString IconName READ Empty)
    Q_PROPERTY(SniPixmapList IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ Empty)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ Empty)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ Empty)
    Q_PROPERTY(SniToolTip ToolTip READ ToolTip)
    // False: a left click is Activate, and the menu is the right click's.
    // GNOME's extension opens the menu on every single click of an item
    // that says it is only a menu.
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item) : QDBusAbstractAdaptor(item), item_(item)
    {
        // Connects the item's signals to the adaptor's signals of the same name and signature,
        // which is how NewIcon, emitted by the item, reaches the bus. Renaming one side alone
        // silently cuts the relay.
        setAutoRelaySignals(true);
    }
    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return QStringLiteral("lumoplayer"); }
    QString Title() const { return item_->title(); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString Empty() const { return {}; }
    SniPixmapList IconPixmap() const { return item_->pixmaps(); }
    SniPixmapList NoPixmaps() const { return {}; }
    SniToolTip ToolTip() const { return item_->toolTip(); }
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(QString::fromLatin1(DBusMenuExporter::Path)); }

public slots:
    void Activate(int, int)
    {
        if (item_->calledFromOurBus())
            item_->activate();
    }
    void SecondaryActivate(int, int)
    {
        if (item_->calledFromOurBus())
            item_->secondaryActivate();
    }
    void ContextMenu(int, int)
    {
        if (item_->calledFromOurBus())
            item_->contextMenu();
    }
    void Scroll(int delta, const QString &orientation)
    {
        if (item_->calledFromOurBus())
            item_->scroll(delta, orientation);
    }
    // Plasma hands over an activation token before Activate: on Wayland the
    // window shown then may take the keyboard only with it, since the click
    // was the panel's, not ours.
    void ProvideXdgActivationToken(const QString &token)
    {
        if (item_->calledFromOurBus())
            item_->setActivationToken(token);
    }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    StatusNotifierItem *item_;
};

} // namespace

QDBusArgument &operator<<(QDBusArgument &arg, const SniPixmap &pixmap)
{
    // The order of the fields is the wire format and must match the reading operator below.
    // Without the structure around them they would travel as three separate values.
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SniPixmap &pixmap)
{
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const SniToolTip &tip)
{
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SniToolTip &tip)
{
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

SniPixmapList SniPixmapsFor(const QIcon &icon, const QList<int> &sizes)
{
    QList<int> all = sizes;
    for (int size : sizes)
        all.append(2 * size);
    std::sort(all.begin(), all.end());
    // unique() drops only neighbouring equals, hence the sort before it. Sizes 16, 22, 24, 32, 48
    // and their doubles 32, 44, 48, 64, 96 leave eight: 16, 22, 24, 32, 44, 48, 64, 96.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    SniPixmapList list;
    for (int size : all) {
        QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        if (image.isNull())
            continue;
        // An icon may give a smaller picture than asked for. It is stretched to the exact square,
        // so a picture that is not square is distorted rather than padded.
        if (image.size() != QSize(size, size))
            image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_ARGB32);
        SniPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel with no padding between rows, so 16 by 16 takes 1024 bytes; the loop
        // below fills exactly that.
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            // ARGB32 holds a pixel as one number in the machine's own byte order. Swapped where
            // needed, 0x80FF0000 goes out as the bytes 80 FF 00 00 on any machine.
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        list.append(pixmap);
    }
    return list;
}

SniScrollUnits SniScrollUnitsOf(const QString &program, int delta)
{
    static const QStringList qtPanels{QStringLiteral("plasmashell"), QStringLiteral("lxqt-panel")};
    static const QStringList gtkPanels{QStringLiteral("gnome-shell"), QStringLiteral("xfce4-panel")};
    if (qtPanels.contains(program))
        return SniScrollUnits::QtAngle;
    if (program == QLatin1String("waybar"))
        return SniScrollUnits::WaybarHalfSteps;
    if (gtkPanels.contains(program))
        return SniScrollUnits::GtkSteps;
    return delta != 0 && delta % Notch == 0 ? SniScrollUnits::QtAngle : SniScrollUnits::GtkSteps;
}

int SniScrollEighths(int delta, const QString &orientation, SniScrollUnits units)
{
    long long eighths = 0;
    switch (units) {
    case SniScrollUnits::QtAngle:
        eighths = delta;
        break;
    case SniScrollUnits::GtkSteps:
        eighths = -(long long)delta * Notch;
        break;
    case SniScrollUnits::WaybarHalfSteps:
        eighths = -(long long)delta * (Notch / 2);
        break;
    }
    eighths = std::clamp<long long>(eighths, -MostNotchesPerCall * Notch, MostNotchesPerCall * Notch);
    // The wheel turned sideways: right is up, as on the XEmbed icon.
    if (orientation.compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0)
        eighths = -eighths;
    return int(eighths);
}

// The service name is made of the process id and a fixed 1, as in
// org.kde.StatusNotifierItem-4321-1. Two items in one process would ask for the same name and
// object path.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , bus_(bus)
    , service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
{
    // QtDBus can marshal these types only once they are registered, so this comes before the
    // adaptor whose properties use them.
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
    new StatusNotifierItemAdaptor(this);
    if (!bus_.isConnected())
        return;
    // A panel started after the player, or one that restarts, finds the item
    // offered again; one that goes takes its hosts with it.
    watcher_ = new QDBusServiceWatcher(Watcher(), bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                // The new owner is empty when the watcher has left the bus. Otherwise a watcher
                // has just taken the name: it doesn't know the item yet, and may or may not have a
                // host.
                if (owner.isEmpty()) {
                    setHostPresent(false);
                    return;
                }
                if (published_)
                    registerWithWatcher();
                askHost();
            });
    // Named by the service, so only the watcher's owner is heard.
    for (const char *name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(Watcher(), WatcherPath, WatcherInterface, QString::fromLatin1(name), this, SLOT(askHost()));
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The connection is shared and can outlive the item, so the name and the object path must be
    // given back here.
    withdraw();
}

void StatusNotifierItem::setMenu(QMenu *menu)
{
    // The menu isn't owned here and must still exist at a later publish(). Before publishing it is
    // only remembered, and publish() makes the export.
    menu_ = menu;
    delete menuExport_;
    menuExport_ = nullptr;
    if (published_ && menu_)
        menuExport_ = new DBusMenuExporter(menu_, bus_, this);
}

void StatusNotifierItem::setIcon(const QIcon &icon)
{
    // The sizes panels draw at: 16 (the design's own), 22 and 24 (GNOME,
    // Plasma, xfce), 32 and 48 (large panels), and twice each for 2x screens.
    pixmaps_ = SniPixmapsFor(icon, {16, 22, 24, 32, 48});
    // The signal carries no picture; a panel reads IconPixmap again, so pixmaps_ must be set
    // first.
    emit NewIcon();
}

void StatusNotifierItem::setToolTip(const QString &tip)
{
    tip_ = tip;
    // The one text serves as both tooltip title and item title, so both changes are announced.
    emit NewToolTip();
    emit NewTitle();
}

SniToolTip StatusNotifierItem::toolTip() const
{
    return {QString(), {}, tip_, QString()};
}

void StatusNotifierItem::publish()
{
    if (published_ || !bus_.isConnected())
        return;
    // The object goes up before the name is taken and the watcher is told, so whoever looks it up
    // finds it in place. On failure published_ stays false and a later call tries again.
    if (!bus_.registerObject(QString::fromLatin1(ItemPath), this, QDBusConnection::ExportAdaptors))
        return;
    bus_.registerService(service_);
    published_ = true;
    if (menu_ && !menuExport_)
        menuExport_ = new DBusMenuExporter(menu_, bus_, this);
    registerWithWatcher();
}

void StatusNotifierItem::withdraw()
{
    if (!published_)
        return;
    // Cleared first, so that a watcher appearing from now on isn't offered the item.
    published_ = false;
    delete menuExport_;
    menuExport_ = nullptr;
    bus_.unregisterObject(QString::fromLatin1(ItemPath));
    // The watcher drops the item when its name goes.
    bus_.unregisterService(service_);
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Watcher(), WatcherPath, WatcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // The reply is not waited for or read. If no watcher is there, the owner change handler
    // registers the item when one appears.
    bus_.asyncCall(call);
}

bool StatusNotifierItem::checkHost(int timeoutMs)
{
    // The connection is tested first because interface() is null without one. An absent watcher is
    // answered here, with no call made to it.
    if (!bus_.isConnected() || !bus_.interface()->isServiceRegistered(Watcher()).value()) {
        setHostPresent(false);
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(Watcher(), WatcherPath, PropertiesInterface,
                                                      QStringLiteral("Get"));
    get << WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus_.call(get, QDBus::Block, timeoutMs);
    // Get wraps its answer in a variant, which is unpacked here. An error or a timeout counts as
    // no host.
    const bool present = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    setHostPresent(present);
    return present;
}

// Connected by name through SLOT(), so a rename would fail only at run time.
void StatusNotifierItem::askHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(Watcher(), WatcherPath, PropertiesInterface,
                                                      QStringLiteral("Get"));
    get << WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        setHostPresent(!reply.isError() && reply.value().variant().toBool());
    });
}

void StatusNotifierItem::setHostPresent(bool present)
{
    // Repeated answers stop here, so listeners hear of changes only. The field is set before the
    // signal because Tray::place() reads hostPresent() while handling it.
    if (present == hostPresent_)
        return;
    hostPresent_ = present;
    emit hostPresenceChanged(present);
}

bool StatusNotifierItem::calledFromOurBus() const
{
    // connection() has meaning only while a bus call is being delivered, so calledFromDBus() is
    // tested first; a direct call from within the program gives false.
    return calledFromDBus() && connection().name() == bus_.name();
}

void StatusNotifierItem::setActivationToken(const QString &token)
{
    // A token is a short printable string; anything else is no token.
    const bool plain = token.size() <= 1024
        && std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
    activationToken_ = plain ? token.toLatin1() : QByteArray();
}

// The panel's calls, after their reply has gone out: what they start may
// take a while (a window shown), or end the program.
void StatusNotifierItem::activate()
{
    QTimer::singleShot(0, this, [this] {
        // Qt's Wayland windows take the token for their next activation from
        // the environment; it is never left there for what starts later.
        const QByteArray token = std::exchange(activationToken_, {});
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token);
        emit mouseMessage(513);
        qunsetenv("XDG_ACTIVATION_TOKEN");
    });
}

void StatusNotifierItem::secondaryActivate()
{
    QTimer::singleShot(0, this, [this] { emit mouseMessage(519); });
}

void StatusNotifierItem::contextMenu()
{
    QTimer::singleShot(0, this, [this] { emit mouseMessage(516); });
}

QString StatusNotifierItem::callerProgram() const
{
    // The panel that calls, by its process's name: the one thing that tells
    // how it counts the wheel. It only turns the volume one way or the other.
    const QDBusReply<uint> pid = connection().interface()->servicePid(message().service());
    if (!pid.isValid())
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readLine(64).trimmed());
}

void StatusNotifierItem::scroll(int delta, const QString &orientation)
{
    const int eighths = SniScrollEighths(delta, orientation, SniScrollUnitsOf(callerProgram(), delta));
    if (eighths != 0)
        QTimer::singleShot(0, this, [this, eighths] { emit wheel(eighths); });
}

#include "StatusNotifierItem.moc"
