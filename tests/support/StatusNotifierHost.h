#pragma once
// A panel that shows StatusNotifierItems, as the tests' own: it owns
// org.kde.StatusNotifierWatcher on a (private) session bus, takes the items'
// registrations, counts itself as the one host, and reads and drives an item
// the way Plasma's and GNOME's panels do: its properties and pictures, its
// menu over com.canonical.dbusmenu (GetLayout, AboutToShow, Event), and the
// Activate, SecondaryActivate and Scroll calls. stop() and start() again are a
// panel that quits and comes back.
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

namespace testsupport {

class StatusNotifierHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    // Connects to the bus at `address` under a connection name of its own.
    explicit StatusNotifierHost(const QString &address, QObject *parent = nullptr);
    ~StatusNotifierHost() override;

    // Takes the watcher's name (false when it cannot); stop() gives it up and forgets every item.
    bool start();
    void stop();
    bool isStarted() const { return started_; }

    // The registered items, as "service" or "service/path".
    QStringList items() const { return items_; }
    // How often an item has registered since the host was made.
    int registrations() const { return registrations_; }

    // What a panel reads of the item `item` (one of items()).
    QVariantMap properties(const QString &item) const;
    QList<QSize> iconSizes(const QString &item) const;
    QString toolTipTitle(const QString &item) const;
    // The menu's entries as the panel draws them: (id, label) in order.
    QList<QPair<int, QString>> menu(const QString &item) const;
    // A click on a menu entry, as the panel reports it (after AboutToShow).
    bool clickMenu(const QString &item, int id) const;
    // The item's methods; false when the call was refused or unanswered.
    bool call(const QString &item, const QString &method, const QVariantList &arguments) const;

    // The watcher's interface, as the bus calls it.
    QStringList RegisteredStatusNotifierItems() const { return items_; }
    bool IsStatusNotifierHostRegistered() const { return started_; }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private slots:
    void ownerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    QPair<QString, QString> address(const QString &item) const; // service, path

    QString name_;
    QDBusConnection bus_;
    QStringList items_;
    QStringList owners_; // the unique name behind each item
    bool started_ = false;
    int registrations_ = 0;
};

} // namespace testsupport
