#pragma once
// The tray icon as today's desktops show it: an org.kde.StatusNotifierItem on
// the session bus (GNOME with its AppIndicator extension, Plasma, waybar,
// xfce4-panel), with the menu exported over dbusmenu and drawn by the panel.
// The panel's calls become tray actions: Activate the left press (Toggle),
// SecondaryActivate the middle press (PlayStop), ContextMenu the right press
// (Menu); Scroll is the wheel.
//
// The item registers with the panel's org.kde.StatusNotifierWatcher, and again
// whenever a watcher appears (a panel started after the player, or one that
// restarts). hostPresent() says whether a panel that shows such items is
// there; the watcher's own signals are taken only from the watcher's owner.
#include "platform/desktop/DBusTypes.h"
#include "platform/desktop/TrayAction.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusContext>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;

// The pictures offered for an icon: each of `sizes` (and twice each), drawn
// from the icon's own picture of that size where it has one.
SniPixmapList SniPixmapsFor(const QIcon &icon, const QList<int> &sizes);

class StatusNotifierItem : public QObject, protected QDBusContext {
    Q_OBJECT
    // org.kde.StatusNotifierItem's properties, read by the generated adaptor.
    Q_PROPERTY(QString Category READ category CONSTANT)
    Q_PROPERTY(QString Id READ id CONSTANT)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status CONSTANT)
    Q_PROPERTY(int WindowId READ windowId CONSTANT)
    Q_PROPERTY(QString IconThemePath READ none CONSTANT)
    Q_PROPERTY(QString IconName READ none CONSTANT)
    Q_PROPERTY(SniPixmapList IconPixmap READ pixmaps)
    Q_PROPERTY(QString OverlayIconName READ none CONSTANT)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionIconName READ none CONSTANT)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionMovieName READ none CONSTANT)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    // False: a left click is Activate, and the menu is the right click's.
    // GNOME's extension opens the menu on every single click of an item
    // that says it is only a menu.
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu CONSTANT)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath CONSTANT)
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

    // What the properties read.
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("lumoplayer"); }
    QString title() const { return tip_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    SniPixmapList pixmaps() const { return pixmaps_; }
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menuPath() const;
    // What the panel's calls do, once heard.
    // The compositor's token for the activation that follows (Wayland).
    void setActivationToken(const QString &token);
    void activate();
    void secondaryActivate();
    void contextMenu();
    void scroll(int delta, const QString &orientation);

    // org.kde.StatusNotifierItem (protocols/org.kde.StatusNotifierItem.xml),
    // as the generated adaptor forwards its calls; only a panel on our bus is heard.
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);
    // Plasma hands over an activation token before Activate: on Wayland the
    // window shown then may take the keyboard only with it, since the click
    // was the panel's, not ours.
    void ProvideXdgActivationToken(const QString &token);

signals:
    void action(TrayAction action);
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
    bool calledFromOurBus() const;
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
