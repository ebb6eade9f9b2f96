#pragma once
// One start of a built player for an end-to-end test: its environment (its
// own home, runtime and data folders, the settings host of the test's
// server, a private session bus or none, no sound device, the language of
// the station's listeners), its console kept for the test to read, and the
// checks of how it ended. The player goes with the test, also when the test
// dies, and with the object.
//
//     testsupport::PlayerProcess player({.base = desktop.environment(), .settingsHost = server.host()});
//     QVERIFY(player.start());
//     ...
//     QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testsupport {

class PlayerProcess {
public:
    struct Setup {
        // The environment it starts from: a test desktop's, or the system's.
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
        // LUMO_TEST_SETTINGS_HOST ("127.0.0.1:PORT"); empty: a port that refuses.
        QString settingsHost = {};
        // A private session bus; empty: none at all.
        QString busAddress = {};
        // A program of the build's bin/ folder, or a path.
        QString program = QStringLiteral("lumoplayer_e2e");
        // The sound engine's null output: this machine may have no sound device.
        bool nullAudio = true;
        // Its console goes to the test's (for a person to read) instead of
        // being kept for the test to check.
        bool forwardConsole = false;
        // Last changes to its environment (a sound server that is not there,
        // a proxy, LUMO_DEBUG).
        std::function<void(QProcessEnvironment &)> adjust = {};
        // Runs as this user (the tests run as root); -1: as the test.
        int user = -1;
        // Its home (and runtime folder): another copy's, to meet its lock;
        // empty: a temporary folder of its own.
        QString home = {};
    };

    explicit PlayerProcess(Setup setup);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess &) = delete;
    PlayerProcess &operator=(const PlayerProcess &) = delete;

    bool start(int timeoutMs = 5000);
    QProcess &process() { return *process_; }
    qint64 pid() const { return process_->processId(); }
    bool isRunning() const { return process_->state() != QProcess::NotRunning; }
    // Its environment, for a second copy or a helper of the test.
    QProcessEnvironment environment() const { return env_; }
    QString home() const { return homePath_; }
    QString programPath() const;

    // A second copy started with the same environment and run to its end;
    // its exit code, or -1 when it did not end normally within the bound.
    // What it printed goes to `console` when given; `arguments` are its command line.
    int runAgain(int timeoutMs = 15000, QByteArray *console = nullptr, const QStringList &arguments = {}) const;

    // Waits for the end: true when it ended by itself, normally, with status
    // 0, within the bound.
    bool endsCleanly(int timeoutMs);
    // What it printed (standard output and error), when kept.
    QByteArray console();
    // How it stands or ended, for a failure message.
    QString describe() const;

private:
    QTemporaryDir home_;
    QString homePath_;
    QProcessEnvironment env_;
    QString program_;
    bool forward_;
    int user_;
    std::unique_ptr<QProcess> process_;
    QByteArray console_;
};

} // namespace testsupport
