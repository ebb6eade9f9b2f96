#pragma once
// A private X desktop for end-to-end tests: an Xvfb server on a free display,
// optionally with a trayer panel as the notification area, plus the small
// xdotool / xwininfo / ImageMagick helpers the tests drive it with.
//
// Works before any QCoreApplication exists, so a test's main() can start the
// desktop, point DISPLAY at it and only then create the QApplication:
//
//     testsupport::XvfbDesktop desktop(testsupport::XvfbDesktop::WithTray);
//     desktop.applyToThisProcess();
//     QApplication app(argc, argv);
//
// Every subprocess call is bounded in time; the destructor stops the tray host
// and the server (terminate, bounded wait, then kill). The children also get
// SIGTERM from the kernel if the test process dies, so a crashed or timed-out
// test leaves no server behind.
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace testsupport {

class XvfbDesktop {
public:
    enum TrayHost { NoTray, WithTray };

    // Starts the server (and trayer when asked); check isRunning().
    explicit XvfbDesktop(TrayHost tray = NoTray, int width = 1024, int height = 768);
    ~XvfbDesktop();
    XvfbDesktop(const XvfbDesktop &) = delete;
    XvfbDesktop &operator=(const XvfbDesktop &) = delete;

    bool isRunning() const;          // the server is up (and the tray host, when asked for)
    QString errorString() const;     // why not, when it is not
    QString display() const;         // ":N"
    int displayNumber() const;

    // DISPLAY=:N, QT_QPA_PLATFORM=xcb, DBUS_SESSION_BUS_ADDRESS=disabled: over
    // the current environment; for child programs.
    QProcessEnvironment environment() const;
    // The same three variables set in this process (before QApplication).
    void applyToThisProcess() const;

    // Starts trayer now when the desktop was made without it (e.g. to start
    // the tray host after the program under test). Waits for its panel.
    bool startTray(int timeoutMs = 5000);
    void stopTray();
    // Once the QApplication exists: waits until Qt sees the notification
    // area. trayer's panel shows before it owns the tray, and on a loaded
    // machine a program started in between finds no tray.
    bool waitForTrayHost(int timeoutMs = 20000) const;

    struct Result {
        bool finished = false;   // ended within the time bound
        int exitCode = -1;
        QByteArray out, err;
        bool ok() const { return finished && exitCode == 0; }
    };
    // Runs any program against this display, bounded in time.
    Result run(const QString &program, const QStringList &args, int timeoutMs = 5000) const;
    Result xdotool(const QStringList &args, int timeoutMs = 5000) const;

    // Whole screen to a PNG (ImageMagick import).
    bool screenshot(const QString &path) const;

    // First window whose name matches the regular expression (xdotool search
    // --name), polled until found or timeoutMs has passed.
    std::optional<qulonglong> findWindowByName(const QString &name, int timeoutMs = 3000) const;

    // Centre of the first docked tray icon (the 22 x 22 child of trayer's
    // "panel" window) in root coordinates; nullopt when no icon is docked.
    std::optional<QPoint> trayIconCentre() const;
    // Polls trayIconCentre() until an icon is docked or the time is up.
    std::optional<QPoint> waitForTrayIcon(int timeoutMs = 5000) const;

private:
    bool startServer(int width, int height);
    QProcess *spawn(const QString &program, const QStringList &args) const;

    int m_number = -1;
    QString m_error;
    bool m_wantTray = false;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_tray;
};

} // namespace testsupport
