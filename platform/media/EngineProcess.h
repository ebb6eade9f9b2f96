#pragma once
// The sound engine's helper program (lumoplayer-engine) as the player sees
// it: started on demand, one line per command in, one line per event out.
// The process holds every library that playing needs; ending it gives all of
// that memory back.
#include "platform/media/engine/EngineProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

class EngineProcess final : public QObject {
    Q_OBJECT
public:
    // arguments: extra arguments of the helper (tests: --output null).
    explicit EngineProcess(const QStringList &arguments, QObject *parent = nullptr);
    ~EngineProcess() override;

    // Where the helper is: beside the running program by default.
    static QString defaultProgram();
    void setProgram(const QString &path) { m_program = path; }

    // The process exists, on its way out or not.
    bool hasProcess() const { return m_process.state() != QProcess::NotRunning; }
    // Running and taking commands (not on its way out).
    bool isRunning() const { return m_process.state() != QProcess::NotRunning && !m_ending; }
    // Its process id (benchmarks measure it), 0 without one.
    qint64 processId() const { return m_process.processId(); }
    // Starts the helper unless it runs; false when it cannot be started.
    bool start();
    // Ends it: it leaves when its input closes, or is killed soon after.
    void end();
    // Kills it at once: it no longer answers (it is frozen), and nothing it
    // would still say counts.
    void abandon();
    void send(const engineprotocol::CommandLine &command);

signals:
    // An event of a stream (the engine's "ready" is none); lines that are no
    // event of the protocol are dropped.
    void event(const engineprotocol::EventLine &event);
    // The helper ended without being asked to.
    void lost();
    // The helper's program could not be started at all.
    void missing();

private:
    void readEvents();

    QStringList m_arguments;
    QString m_program;
    QProcess m_process;
    QByteArray m_pending;
    bool m_skipping = false; // within a line too long to be an event
    QTimer m_killTimer; // for a helper that does not leave when told
    bool m_ending = false;
};
