// lumoplayer: a tray-resident player for the Lumo radio station's live streams.
#include "app/CommandLine.h"
#include "platform/desktop/AddressOpener.h"
#include "platform/desktop/Clock.h"
#include "platform/download/CurlDownloader.h"
#include "app/Program.h"
#include "platform/media/StreamPlayer.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/QuietConsole.h"
#include "mpris/MprisService.h"
#include "platform/desktop/ScreenScale.h"
#include "platform/desktop/SessionPlatform.h"
#include "platform/desktop/ShowRequest.h"
#include "platform/desktop/SingleInstance.h"

#include <QApplication>
#include <optional>

int main(int argc, char *argv[])
{
    // --help and --version answer before anything starts, also while a copy
    // runs (which is not told), and before the console is quietened.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineAnswer commandLine = ReadCommandLine(arguments);
    if (commandLine.action != CommandLineAction::Run)
        return Answer(commandLine);

    QuietConsole("lumoplayer");
    SettleScaleFactor();

    // A second copy ends at once, before any window, download or icon, after
    // asking the running copy to show its window: a way back to a player whose
    // icon the desktop does not show.
    SingleInstance instance("lumoplayer");
    if (!instance.acquire()) {
        QCoreApplication app(argc, argv);
        if (!RequestShow(instance.directory()))
            RaiseRunningPlayer(); // a running copy that does not listen beside its lock
        return 0;
    }

    // No OpenGL in this process: an OpenGL context (with the software
    // rasteriser behind it on most desktops) would cost a program that lives in
    // the tray tens of megabytes. The window is drawn by the CPU, and the guide
    // page, loaded from a plugin on first show, is composed in software; the web
    // engine wants the shared-context attribute set all the same.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::optional<SessionPlatform> platform(std::in_place);
    QApplication app(argc, argv);
    platform.reset();
    QApplication::setApplicationName(QStringLiteral("lumoplayer"));
    // The name shells find the menu entry and its icon by (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lumo.Player"));
    QApplication::setOrganizationName(QStringLiteral("lumo"));
    // A tray program: closing the About window or a message box must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    StreamPlayer player;
    CurlDownloader downloader;
    QtMessageBoxes boxes;
    DesktopAddressOpener opener;
    SystemClock clock;
    Program program({player, downloader, boxes, opener, clock});
    Form1 &form = program.form;
    // Questions are modal to the main window, not to the program: the tray
    // icon keeps taking its clicks while one is up.
    boxes.setOwner(&form);
    form.Form_Load();
    // A second copy asks this one, beside the lock, to show its window.
    ShowRequestListener showRequests;
    if (instance.isHeld() && showRequests.listen(instance.directory()))
        QObject::connect(&showRequests, &ShowRequestListener::showRequested, &form, &Form1::showMainWindow);
    // The desktop's media keys and controls; without a session bus the player
    // runs on without them. A Play that comes while the first settings fetch
    // runs waits for it in the playback controller, as every request does.
    MprisService mpris({program.playback, player, program.knob, form});
    mpris.registerOn(QDBusConnection::sessionBus());
    const int status = app.exec();
    form.Form_QueryUnload();
    form.Form_Unload();
    return status;
}
