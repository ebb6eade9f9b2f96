#include "mpris/MprisAdaptors.h"

#include "mpris/MprisService.h"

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
