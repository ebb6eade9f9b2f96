#pragma once
// The tray icon as today's desktops show it: an org.kde.StatusNotifierItem on
// the session bus (GNOME with its AppIndicator extension, Plasma, waybar,
// xfce4-panel), with the menu exported over dbusmenu and drawn by the panel.
// The panel's calls become the mouse-message numbers the main window knows:
// Activate the left press (513), SecondaryActivate the middle press (519),
// ContextMenu the right press (516); Scroll is the wheel.
//
// The item registers with the panel's org.kde.StatusNotifierWatcher, and again
// whenever a watcher appears (a panel started after the player, or one that
// restarts). hostPresent() says whether a panel that shows such items is
// there; the watcher's own signals are taken only from the watcher's owner.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;

// One picture of the icon: (iiay), ARGB32 in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
Q_DECLARE_METATYPE(SniPixmap)
using SniPixmapList = QList<SniPixmap>;
Q_DECLARE_METATYPE(SniPixmapList)
QDBusArgument &operator<<(QDBusArgument &arg, const SniPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &arg, SniPixmap &pixmap);

// The tooltip: (sa(iiay)ss), icon name, pictures, title, text.
struct SniToolTip {
    QString iconName;
    SniPixmapList pixmaps;
    QString title;
    QString text;
};
Q_DECLARE_METATYPE(SniToolTip)
QDBusArgument &operator<<(QDBusArgument &arg, const SniToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &arg, SniToolTip &tip);

// The pictures offered for an icon: each of `sizes` (and twice each), drawn
// from the icon's own picture of that size where it has one.
SniPixmapList SniPixmapsFor(const QIcon &icon, const QList<int> &sizes);

// How a panel counts the wheel in its Scroll calls. Qt's panels (Plasma,
// LXQt) send the wheel's angle in eighths of a degree, up positive, 120 a
// notch and less for a touchpad's stroke; GTK's (GNOME's extension,
// xfce4-panel) send steps as GTK counts them, down positive. waybar sends
// GTK's smooth scroll rounded to whole units, down positive: a wheel's
// notch comes to 1.5 and is sent as 2, a touchpad's stroke as 1.
enum class SniScrollUnits { QtAngle, GtkSteps, WaybarHalfSteps };

// The units of the panel program `program` (its process's name). A panel not
// known by name is judged by what it sends: whole notches of 120 are Qt's.
SniScrollUnits SniScrollUnitsOf(const QString &program, int delta);

// A panel's Scroll as a turn of the wheel, in eighths of a degree, up (louder)
// positive; 0 for nothing to do. One call turns it by three notches at the
// most: a fast flick of a wheel comes as a few notches, and a caller that
// counts otherwise (Scroll(15) meant as one notch) must not take the volume
// from one end to the other.
int SniScrollEighths(int delta, const QString &orientation, SniScrollUnits units);

class StatusNotifierItem : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char *WatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *ItemPath = "/StatusNotifierItem";

    StatusNotifierItem(QDBusConnection bus, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // The menu the panel shows on a right click.
    void setMenu(QMenu *menu);
    void setIcon(const QIcon &icon);
    void setToolTip(const QString &tip);

    // On the bus and offered to the watchers from now on / no longer.
    void publish();
    void withdraw();
    bool isPublished() const { return published_; }

    // A panel that shows status notifier items is on the bus (last known).
    bool hostPresent() const { return hostPresent_; }
    // Asks the watcher now, waiting up to timeoutMs.
    bool checkHost(int timeoutMs);
    QString serviceName() const { return service_; }

    // What the adaptor reads and forwards.
    QString title() const { return tip_; }
    SniPixmapList pixmaps() const { return pixmaps_; }
    SniToolTip toolTip() const;
    bool calledFromOurBus() const;
    // The compositor's token for the activation that follows (Wayland).
    void setActivationToken(const QString &token);
    void activate();
    void secondaryActivate();
    void contextMenu();
    void scroll(int delta, const QString &orientation);

signals:
    void mouseMessage(int number);
    void wheel(int eighths);
    void hostPresenceChanged(bool present);
    // Relayed to the bus.
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString &status);

private slots:
    // Reads the watcher's IsStatusNotifierHostRegistered, without waiting.
    void askHost();

private:
    QString callerProgram() const;
    void registerWithWatcher();
    void setHostPresent(bool present);

    QDBusConnection bus_;
    QString service_;
    QString tip_;
    SniPixmapList pixmaps_;
    QByteArray activationToken_;
    QMenu *menu_ = nullptr;
    DBusMenuExporter *menuExport_ = nullptr;
    QDBusServiceWatcher *watcher_ = nullptr;
    bool published_ = false;
    bool hostPresent_ = false;
};
