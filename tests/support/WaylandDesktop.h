#pragma once
// A private Wayland desktop for tests: phoc (a wlroots compositor that offers
// the layer shell, as sway and Plasma do) on its headless backend with the
// software renderer, in a runtime folder of its own, plus grim for
// screenshots. Works before any QCoreApplication exists, so a test's main()
// can start it and make its own application a client of it:
//
//     testsupport::WaylandDesktop desktop;   // check isRunning()
//     desktop.applyToThisProcess();
//     QApplication app(argc, argv);
//
// The compositor ends with the object, and with the test should it die.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class WaylandDesktop {
public:
    WaylandDesktop();
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    bool isRunning() const;
    QString errorString() const { return error_; }
    // The socket's whole path: a client finds it whatever its runtime folder.
    QString socket() const;

    // WAYLAND_DISPLAY (the socket's path), QT_QPA_PLATFORM=wayland, no DISPLAY,
    // no session bus, over the current environment; for child programs.
    QProcessEnvironment environment() const;
    void applyToThisProcess() const;

    // The whole output, as the compositor shows it (null when grim fails).
    QImage screenshot() const;

private:
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> compositor_;
    QString error_;
};

} // namespace testsupport
