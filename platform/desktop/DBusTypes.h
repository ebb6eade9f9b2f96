#pragma once
// The structures the tray's two D-Bus interfaces carry (the status notifier
// item's pictures and tooltip, dbusmenu's layout, properties and events), as
// their interface files name them, with their marshalling: the one part of
// the adaptors that is written by hand.
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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
void RegisterDBusTypes();
