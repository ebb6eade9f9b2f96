#pragma once
// A QMenu offered on the session bus as com.canonical.dbusmenu, so that a
// panel that shows StatusNotifierItems draws the menu itself, at the icon, in
// its own style: GNOME's, Plasma's and waybar's panels open no window of ours
// for it. The menu's items are its actions in order, numbered from 1 (0 is
// the menu itself); a click the panel reports triggers the action, after the
// reply has gone out. Nothing a caller sends names anything but one of the
// menu's own items.
#include "platform/desktop/DBusTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;

class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    // com.canonical.dbusmenu's properties, read by the generated adaptor.
    Q_PROPERTY(uint Version READ version CONSTANT)
    Q_PROPERTY(QString TextDirection READ textDirection CONSTANT)
    Q_PROPERTY(QString Status READ status CONSTANT)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath CONSTANT)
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

    // com.canonical.dbusmenu (protocols/com.canonical.dbusmenu.xml), as the
    // generated adaptor forwards its calls; they are answered only on the bus
    // the menu was exported on.
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, DBusMenuLayoutItem &layout);
    DBusMenuItemPropertiesList GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const DBusMenuItemPropertiesList &updated,
                                const DBusMenuRemovedPropertiesList &removed);
    void ItemActivationRequested(int id, uint timestamp);

private:
    bool calledFromOurBus() const;
    QAction *action(int id) const;
    void menuChanged();

    QPointer<QMenu> menu_;
    QDBusConnection bus_;
    bool exported_ = false;
    uint revision_ = 1;
};
