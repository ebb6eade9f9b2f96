#pragma once
// A real radio station on loopback for the length of one test: icecast2 with
// three live MP3 mounts fed by tone generators (demo/station), in a temporary
// folder that goes away with the object.
//
//   IcecastStation station;                  // starts it; check ok()
//   player.setUrl(station.url(IcecastStation::FmMount));
//   station.setTitle(IcecastStation::GbkMount, u"新闻"_qs);
//
// Its web root serves files too (writeWebFile): a settings file or a page.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class IcecastStation {
public:
    // Mount points and the tone each one plays.
    static constexpr const char *FmMount = "/fm.mp3";   // 440 Hz, titles sent as UTF-8
    static constexpr const char *NetMount = "/net.mp3"; // 660 Hz, titles sent as UTF-8
    static constexpr const char *GbkMount = "/gbk.mp3"; // 550 Hz, titles sent as raw GBK bytes
    static constexpr int FmHz = 440;
    static constexpr int NetHz = 660;
    static constexpr int GbkHz = 550;

    // Starts the station on a free loopback port (a few ports are tried).
    IcecastStation();
    ~IcecastStation();
    IcecastStation(const IcecastStation &) = delete;
    IcecastStation &operator=(const IcecastStation &) = delete;

    bool ok() const { return m_running; }
    QString errorString() const { return m_error; } // the script's message when !ok()
    quint16 port() const { return m_port; }
    QString baseUrl() const;                        // "http://127.0.0.1:PORT"
    QString url(const QString &mount) const;        // baseUrl() + mount
    QString workDir() const { return m_dir.path(); }
    QString webRoot() const;                        // served at baseUrl()/
    QString accessLogPath() const;                  // a line per listener that left

    // Puts a file into the web root, readable by the server.
    bool writeWebFile(const QString &name, const QByteArray &content) const;
    // Sets the stream title; TITLE reaches the server in CHARSET ("UTF-8", "GBK").
    bool setTitle(const QString &mount, const QString &title,
                  const QString &charset = QStringLiteral("UTF-8")) const;
    // Kills icecast2, keeps it down for secondsDown, starts it again with its
    // sources. Returns when the mounts are live again.
    bool restartServer(int secondsDown = 0);
    // The same in two steps, for a test that decides when the station comes
    // back: stopServer() takes it off the air (connections are refused),
    // startServer() returns when the mounts are live again.
    bool stopServer();
    bool startServer();
    // Listeners connected to MOUNT now; -1 when the server cannot tell.
    int listeners(const QString &mount) const;
    // Stops server and sources (the destructor does it too).
    void stop();

private:
    int listenersOnce(const QString &mount) const;
    bool run(const QStringList &args, int timeoutMs, QString *message = nullptr) const;

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    bool m_running = false;
    QString m_error;
};
