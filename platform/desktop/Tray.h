#pragma once
// The notification-area icon: shows one icon with a tooltip and reports what
// is done to it as tray actions (TrayAction), and the wheel turned over it.
//
// Two kinds of notification area are served. Where a panel that shows
// StatusNotifierItems is on the session bus (GNOME with its AppIndicator
// extension, Plasma, waybar, xfce4-panel), the icon is an item of our own
// (StatusNotifierItem), with the menu drawn by the panel. Elsewhere on X11 it
// is the toolkit's XEmbed icon, docked in the tray window (trayer, older
// panels), and the right press pops the menu up. The icon moves from one to
// the other as such a panel comes and goes.
#include "platform/desktop/TrayAction.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

class QMenu;
class StatusNotifierItem;

class Tray : public QObject {
    Q_OBJECT
public:
    explicit Tray(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~Tray() override;

    // The menu a panel draws at the icon (the right press's on an XEmbed tray
    // stays the receiver's to pop up).
    void setMenu(QMenu *menu);
    // Shows the icon (or changes icon and tip when it is shown already).
    void show(const QIcon &icon, const QString &tip);
    // Takes the icon out of the notification area; harmless when not shown.
    void remove();
    bool isShown() const { return shown_; }

    // Whether a notification area is there right now to show the icon: a
    // panel for status notifier items, or an XEmbed tray. An icon shown while
    // there is none appears when one does.
    bool hostPresent() const;
    // Which one shows it now.
    bool usesStatusNotifier() const;
    StatusNotifierItem *statusNotifierItem() const { return sni_; }

    // The action an activation of the toolkit's icon is; none for one that is not reported.
    static std::optional<TrayAction> actionFor(QSystemTrayIcon::ActivationReason reason);

signals:
    void action(TrayAction action);
    // The wheel turned over the icon: eighths of a degree, up positive.
    void wheel(int eighths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the icon where it can be seen now, and nowhere else.
    void place();
    void makeXEmbedIcon();

    StatusNotifierItem *sni_;
    QSystemTrayIcon *xembed_ = nullptr;
    QIcon icon_;
    QString tip_;
    bool shown_ = false;
};
