#pragma once
// What a screen reader's desktop adds to a test's session bus: the
// accessibility bus with its registry (at-spi2-core), switched on as desktops
// switch it on, and a client of it, tests/support/atspi_client.py (pyatspi,
// the library Orca is built on), driven one command at a time. The programs
// go with the object, and with the test if it dies.
//
//     AtSpiSession atspi(bus.address(), desktop.environment());   // check ok()
//     AtSpiClient reader(atspi);                                   // check ok()
//     reader.ask("app lumoplayer");
//     const QJsonObject play = reader.ask("find name=播放");
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>

namespace testsupport {

class AtSpiSession {
public:
    // On the session bus at `busAddress`, for programs that run with `base`
    // (a test desktop's environment).
    AtSpiSession(const QString &busAddress, QProcessEnvironment base);
    ~AtSpiSession();
    AtSpiSession(const AtSpiSession &) = delete;
    AtSpiSession &operator=(const AtSpiSession &) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString errorString() const { return error_; }
    // The environment for the programs that use it (the player, the client).
    QProcessEnvironment environment() const { return env_; }

private:
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> launcher_;
    std::unique_ptr<QProcess> registry_;
    QString error_;
};

class AtSpiClient {
public:
    explicit AtSpiClient(const AtSpiSession &session);
    ~AtSpiClient();
    AtSpiClient(const AtSpiClient &) = delete;
    AtSpiClient &operator=(const AtSpiClient &) = delete;

    bool ok() const { return ready_; }
    // One command and its answer (a JSON object with "ok"; "ok": false and
    // "error" also when the client does not answer within the bound).
    QJsonObject ask(const QString &command, int timeoutMs = 10000);
    // Asks until the answer satisfies `until`, within the bound; the last answer.
    QJsonObject askUntil(const QString &command, const std::function<bool(const QJsonObject &)> &until,
                         int timeoutMs = 15000);
    // What it printed on its error output, for a failure message.
    QString errors();

private:
    std::unique_ptr<QProcess> process_;
    bool ready_ = false;
};

} // namespace testsupport
