#pragma once
// A QMenu offered on the session bus as com.canonical.dbusmenu, so that a
// panel that shows StatusNotifierItems draws the menu itself, at the icon, in
// its own style: GNOME's, Plasma's and waybar's panels open no window of ours
// for it. The menu's items are its actions in order, numbered from 1 (0 is
// the menu itself); a click the panel reports triggers the action, after the
// reply has gone out. Nothing a caller sends names anything but one of the
// menu's own items.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <functional>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;

// One node of the layout: (ia{sv}av), children as variants of the same.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
Q_DECLARE_METATYPE(DBusMenuLayoutItem)
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item);

// An item's properties: (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(DBusMenuItemProperties)
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemProperties &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemProperties &item);

// One event of a group: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
Q_DECLARE_METATYPE(DBusMenuEvent)
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event);

// Removed properties of an item: (ias).
struct DBusMenuRemovedProperties {
    int id = 0;
    QStringList names;
};
Q_DECLARE_METATYPE(DBusMenuRemovedProperties)
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuRemovedProperties &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuRemovedProperties &item);

using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;
using DBusMenuEventList = QList<DBusMenuEvent>;
using DBusMenuRemovedPropertiesList = QList<DBusMenuRemovedProperties>;
Q_DECLARE_METATYPE(DBusMenuItemPropertiesList)
Q_DECLARE_METATYPE(DBusMenuEventList)
Q_DECLARE_METATYPE(DBusMenuRemovedPropertiesList)

// Registers the types above with QtDBus (once; harmless again).
void RegisterDBusMenuTypes();

class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char *Path = "/MenuBar";

    // Exports `menu` on `bus` at Path; the menu stays its owner's.
    DBusMenuExporter(QMenu *menu, QDBusConnection bus, QObject *parent = nullptr);
    ~DBusMenuExporter() override;
    bool isExported() const { return exported_; }

    // The layout from `parentId` down `depth` levels (-1: all), with the
    // named properties (all when none are named).
    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList &names) const;
    QVariantMap properties(int id, const QStringList &names = {}) const;
    // A click on item `id` ("clicked"); other events and unknown items do nothing.
    // False for an item that does not exist.
    bool event(int id, const QString &eventId);
    // The panel is about to show the menu: the menu's aboutToShow, as when it pops up.
    void aboutToShow(int id);
    uint revision() const { return revision_; }

    // What the adaptor forwards; the calls are answered only on the bus the
    // menu was exported on.
    bool calledFromOurBus() const;

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const DBusMenuItemPropertiesList &updated,
                                const DBusMenuRemovedPropertiesList &removed);
    void ItemActivationRequested(int id, uint timestamp);

private:
    QAction *action(int id) const;
    void menuChanged();

    QPointer<QMenu> menu_;
    QDBusConnection bus_;
    bool exported_ = false;
    uint revision_ = 1;
};
