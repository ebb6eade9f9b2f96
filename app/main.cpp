// lumoplayer: a tray-resident player for the Lumo radio station's live streams.
#include "AddressOpener.h"
#include "Clock.h"
#include "CurlDownloader.h"
#include "Form1.h"
#include "LazyMediaPlayer.h"
#include "MessageBox.h"
#include "SingleInstance.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    // A second copy ends at once, before any window, download or icon.
    SingleInstance instance("lumoplayer");
    if (!instance.acquire())
        return 0;

    // No OpenGL in this process: an OpenGL context (with the software
    // rasteriser behind it on most desktops) would cost a program that lives in
    // the tray tens of megabytes. The window is drawn by the CPU, and the guide
    // page, loaded from a plugin on first show, is composed in software; the web
    // engine wants the shared-context attribute set all the same.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumoplayer"));
    QApplication::setOrganizationName(QStringLiteral("lumo"));
    // A tray program: closing the About window or a message box must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The media engine reads numbers in the C locale whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

    PlayerState state;
    LazyMediaPlayer player;
    CurlDownloader downloader;
    QtMessageBoxes boxes;
    DesktopAddressOpener opener;
    SystemClock clock;
    Form1 form(state, {player, downloader, boxes, opener, clock});
    form.Form_Load();
    const int status = app.exec();
    form.Form_QueryUnload();
    form.Form_Unload();
    return status;
}
