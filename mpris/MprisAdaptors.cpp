/*
 * Answers the bus by passing requests to one shared MprisService, and serves generic property
 * access through Qt's meta-objects. Get, GetAll and Set each start with find, which picks the
 * adaptor whose declared interface name matches, and then work on that adaptor's properties by
 * index. A property added to either player adaptor's declaration is therefore served without a
 * change here. A failed lookup or check sends its error through MprisService::refuse and returns
 * at once.
 */
#include "mpris/MprisAdaptors.h"

#include "mpris/MprisService.h"

#include <QMetaProperty>

MprisRootAdaptor::MprisRootAdaptor(MprisService &service, QObject *object)
    : QDBusAbstractAdaptor(object), m_service(service)
{
}

void MprisRootAdaptor::Raise() { m_service.Raise(); }
void MprisRootAdaptor::Quit() { m_service.Quit(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService &service, QObject *object)
    : QDBusAbstractAdaptor(object), m_service(service)
{
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return m_service.playbackStatus(); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return m_service.metadata(); }
double MprisPlayerAdaptor::Volume() const { return m_service.volume(); }
void MprisPlayerAdaptor::setVolume(double level) { m_service.setVolume(level); }
qlonglong MprisPlayerAdaptor::Position() const { return m_service.position(); }
void MprisPlayerAdaptor::Play() { m_service.Play(); }
void MprisPlayerAdaptor::Pause() { m_service.Stop(); }
void MprisPlayerAdaptor::PlayPause() { m_service.PlayPause(); }
void MprisPlayerAdaptor::Stop() { m_service.Stop(); }
void MprisPlayerAdaptor::Next() { m_service.Next(); }
void MprisPlayerAdaptor::Previous() { m_service.Previous(); }

MprisPropertiesAdaptor::MprisPropertiesAdaptor(MprisService &service, QObject *object)
    : QDBusAbstractAdaptor(object), m_service(service)
{
}

QDBusAbstractAdaptor *MprisPropertiesAdaptor::find(const QString &interface, const QDBusMessage &call)
{
    // The adaptors are siblings, children of the one exported object, so the search goes through
    // the parent's direct children.
    for (QDBusAbstractAdaptor *adaptor : parent()->findChildren<QDBusAbstractAdaptor *>(Qt::FindDirectChildrenOnly)) {
        const QMetaObject *mo = adaptor->metaObject();
        const int info = mo->indexOfClassInfo("D-Bus Interface");
        // This adaptor leaves itself out, so a request for the properties of its own interface
        // ends in UnknownInterface.
        if (adaptor != this && info >= 0 && interface == QLatin1String(mo->classInfo(info).value()))
            return adaptor;
    }
    m_service.refuse(call, QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
    return nullptr;
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString &interface, const QString &name, const QDBusMessage &call)
{
    QDBusAbstractAdaptor *adaptor = find(interface, call);
    if (!adaptor)
        return {};
    const int index = adaptor->metaObject()->indexOfProperty(name.toUtf8().constData());
    // An unknown name gives -1, and objectName, inherited from QObject, an index below the base
    // class's count: one comparison refuses both.
    if (index < QDBusAbstractAdaptor::staticMetaObject.propertyCount()) {
        m_service.refuse(call, QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
        // Not sent to the caller: refuse has marked the reply as delayed and sent the error.
        return {};
    }
    return QDBusVariant(adaptor->metaObject()->property(index).read(adaptor));
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString &interface, const QDBusMessage &call)
{
    QVariantMap all;
    QDBusAbstractAdaptor *adaptor = find(interface, call);
    if (!adaptor)
        return all;
    const QMetaObject *mo = adaptor->metaObject();
    // Starts past the inherited properties, which keeps objectName out of the map.
    for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
        all.insert(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(adaptor));
    return all;
}

void MprisPropertiesAdaptor::Set(const QString &interface, const QString &name, const QDBusVariant &value,
                                 const QDBusMessage &call)
{
    QDBusAbstractAdaptor *adaptor = find(interface, call);
    if (!adaptor)
        return;
    const int index = adaptor->metaObject()->indexOfProperty(name.toUtf8().constData());
    if (index < QDBusAbstractAdaptor::staticMetaObject.propertyCount()) {
        m_service.refuse(call, QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
        return;
    }
    QMetaProperty property = adaptor->metaObject()->property(index);
    if (!property.isWritable()) {
        m_service.refuse(call, QDBusError::PropertyReadOnly, name + QStringLiteral(" is read-only"));
        return;
    }
    // Compared before the write, because QMetaProperty::write would convert: for Volume an int 1
    // is refused, while a double 0.5 goes on to setVolume.
    if (value.variant().metaType() != property.metaType()) {
        m_service.refuse(call, QDBusError::InvalidArgs,
                         name + QStringLiteral(" takes a value of type ") + QLatin1String(property.typeName()));
        return;
    }
    // A double for Rate gets this far too, but setRate ignores it: the call succeeds and Rate
    // stays 1.0.
    property.write(adaptor, value.variant());
}
