#pragma once
// A PulseAudio server of the test's own, with a null sink for its output and
// no session bus: started for one test, stopped with the object (or with the
// test, should it die). Its clients find it through PULSE_SERVER.
//
//     PrivateSoundServer sound;             // check ok()
//     sound.applyToThisProcess();           // the engine started later inherits it
//     QTRY_VERIFY(sound.playing());         // a stream reaches the null sink
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // "unix:PATH" of its socket.
    QString address() const;
    // PULSE_SERVER and a client configuration that never starts a server of its own.
    void applyToThisProcess() const;

    // The server ends and a new one takes its place on the same socket, as
    // when a desktop's sound server restarts: its clients lose their connection.
    bool restart();
    // Names of the clients connected now, and whether any stream plays to the sink.
    QStringList clients() const;
    bool playing() const;
    // `pactl list sink-inputs` (in the C locale): the streams as a mixer sees them.
    QString sinkInputs() const;
    // The first stream's volume set as a desktop's mixer sets it (percent).
    bool setStreamVolume(int percent) const;
    // The server stops (SIGSTOP) or goes on (SIGCONT), as a frozen sound server.
    void freeze(bool frozen) const;

private:
    bool start();
    void stop();
    QByteArray pactl(const QStringList &arguments) const;
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    QString m_error;
};
