#pragma once
// The two MPRIS 2 interfaces as Qt D-Bus adaptors, and the properties
// interface that reads and writes theirs. They only forward to MprisService;
// the bus reads their properties and calls their slots.
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

class MprisService;

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    MprisRootAdaptor(MprisService &service, QObject *object);
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Lumo"); }
    QString DesktopEntry() const { return QStringLiteral("org.lumo.Player"); }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit();

private:
    MprisService &m_service;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ Yes)
    Q_PROPERTY(bool CanGoPrevious READ Yes)
    Q_PROPERTY(bool CanPlay READ Yes)
    Q_PROPERTY(bool CanPause READ Yes)
    Q_PROPERTY(bool CanSeek READ No)
    Q_PROPERTY(bool CanControl READ Yes)
public:
    MprisPlayerAdaptor(MprisService &service, QObject *object);
    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    void setRate(double) {} // a live stream plays at its own pace
    QVariantMap Metadata() const;
    double Volume() const;
    void setVolume(double level);
    qlonglong Position() const;
    bool Yes() const { return true; }
    bool No() const { return false; }

public slots:
    void Play();
    void Pause(); // a live stream cannot wait: pausing stops it
    void PlayPause();
    void Stop();
    void Next();     // the other channel
    void Previous(); // the other channel too: there are two
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

signals:
    void Seeked(qlonglong position);

private:
    MprisService &m_service;
};

// org.freedesktop.DBus.Properties for the two interfaces above. Qt's own
// would convert what a Set brings to the property's type, so that a string
// "1" or a boolean would set the volume; a Set here takes a value of the
// property's own type only (a double for Volume), and refuses anything else
// with an error, changing nothing.
class MprisPropertiesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Qt describes this interface itself on every object it exports.
    Q_CLASSINFO("D-Bus Introspection", "")
public:
    MprisPropertiesAdaptor(MprisService &service, QObject *object);

public slots:
    QDBusVariant Get(const QString &interface, const QString &name, const QDBusMessage &call);
    QVariantMap GetAll(const QString &interface, const QDBusMessage &call);
    void Set(const QString &interface, const QString &name, const QDBusVariant &value, const QDBusMessage &call);

signals:
    void PropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    // The adaptor of that interface; nullptr, with the error sent, when there is none.
    QDBusAbstractAdaptor *find(const QString &interface, const QDBusMessage &call);

    MprisService &m_service;
};
