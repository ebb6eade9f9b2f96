// lumoplayer-page: the guide page in a process of its own, so that the web
// engine leaves the player's memory when the page is let go. The player starts
// it with the native window to place the page in, the page view plugin and
// the page's place there, and its own process id; it then reads commands on
// its input until the input closes, and reports on its output (see
// PageHost.h). It never outlives the player: a player that is killed takes
// the helper with it, and the web engine's processes follow the helper.
#include "platform/page/PageHost.h"
#include "platform/page/PageView.h"
#include "platform/desktop/QuietConsole.h"
#include "platform/download/ServerAddress.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPluginLoader>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#if defined(__SANITIZE_ADDRESS__)
// In a sanitizer build: this process exists to host the web engine, which
// deletes one of its own objects through a pointer to a smaller type (both
// sides inside libQt6WebEngineCore). AddressSanitizer can switch that check off
// only for a whole process, so it is off here, where the engine's code is all
// that runs, and on everywhere else. Options given in ASAN_OPTIONS still apply.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace {

// The events go out on a private copy of the output, and the output itself is
// pointed at the error stream, so that nothing the engine or a library prints
// can pass for an event; the engine's own processes do not inherit the copy.
int TakeEventChannel()
{
    const int events = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return events;
}

void Report(int channel, const char *event, const QString &argument = {})
{
    QByteArray line = QByteArray(event);
    if (!argument.isEmpty())
        line += ' ' + argument.toUtf8().toPercentEncoding();
    line += '\n';
    if (write(channel, line.constData(), size_t(line.size())) < 0)
        std::perror("lumoplayer-page");
}

// The player's keyboard control must not depend on where the pointer rests:
// X hands a key to the window under the pointer when that window lies inside
// the focused one, which would let the page swallow the player's keys. A
// window that does not ask for keys passes them on to its parent, the
// player's window. The page still takes the mouse (links, the wheel).
void PassKeysToParent(const QWindow &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask & ~uint32_t(XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
    std::free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

// The commands, one a line: "<command> <percent-encoded argument>".
class CommandReader final : public QObject {
public:
    CommandReader(QWidget &window, PageView &view, QApplication &app) : window_(window), view_(view)
    {
        auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, &app] {
            char chunk[4096];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                return;
            if (n <= 0) { // the player closed the channel, or is gone
                notifier->setEnabled(false);
                // Not quit(): that asks the windows first, and the page's
                // window, placed in a window of another process, refuses.
                app.exit(0);
                return;
            }
            pending_.append(chunk, n);
            for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
                run(pending_.left(end));
                pending_.remove(0, end + 1);
            }
        });
    }

private:
    void run(const QByteArray &line)
    {
        const qsizetype space = line.indexOf(' ');
        const QByteArray command = line.left(space);
        const QString argument = space < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1)));
        if (command == pagehost::Navigate) {
            window_.show(); // after a lost renderer the window was hidden
            // The player checked the address already; the helper holds to the
            // same rule, whoever writes to it.
            view_.Navigate(ServerAddress(argument, ServerAddressUse::WebPage));
        } else if (command == pagehost::Refresh) {
            view_.Refresh();
        } else if (command == pagehost::Geometry) {
            if (const QRect place = pagehost::geometryFromText(argument); place.isValid())
                window_.setGeometry(place);
        }
    }

    QWidget &window_;
    PageView &view_;
    QByteArray pending_;
};

} // namespace

int main(int argc, char *argv[])
{
    // Killed when the player dies, before anything else: a helper left behind
    // would keep the engine's processes and the page's scripts running. Not
    // a signal the engine could catch and sit on.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int events = TakeEventChannel();
    QuietConsole("lumoplayer-page");
    // As in the player: no OpenGL; the page is composed in software.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption parentOption(QStringLiteral("parent-window"), QString(), QStringLiteral("window"));
    const QCommandLineOption pluginOption(QStringLiteral("page-plugin"), QString(), QStringLiteral("file"));
    const QCommandLineOption geometryOption(QStringLiteral("place"), QString(), QStringLiteral("x,y,w,h"));
    const QCommandLineOption playerOption(QStringLiteral("player-pid"), QString(), QStringLiteral("pid"));
    const QCommandLineOption sandboxOption(QStringLiteral("no-sandbox"));
    parser.addOptions({parentOption, pluginOption, geometryOption, playerOption, sandboxOption});
    bool parentOk = false, playerOk = false;
    const bool parsed = parser.parse(app.arguments());
    const quintptr parentId = parsed ? parser.value(parentOption).toULongLong(&parentOk) : 0;
    const qint64 player = parsed ? parser.value(playerOption).toLongLong(&playerOk) : 0;
    const QRect place = pagehost::geometryFromText(parser.value(geometryOption));
    if (!parentOk || parentId == 0 || !playerOk || player <= 1 || !place.isValid()) {
        std::fprintf(stderr, "lumoplayer-page: started by the player only\n");
        return 2;
    }
    // The signal is asked for only after the start: a player that died
    // before that left this process with another parent, and no signal.
    if (::getppid() != pid_t(player))
        return 0;

    const QString unavailable = pageEngineUnavailableReason();
    if (!unavailable.isEmpty()) {
        qWarning("guide page not shown: %s", qPrintable(unavailable));
        return pagehost::ExitEngineUnavailable;
    }
    QPluginLoader loader(parser.value(pluginOption));
    auto *factory = qobject_cast<PageViewFactory *>(loader.instance());
    if (!factory) {
        qWarning("guide page not shown: %s", qPrintable(loader.errorString()));
        return pagehost::ExitEngineUnavailable;
    }

    // The window is a child of the player's window from the start, so it never
    // appears on the desktop by itself.
    QWidget window(nullptr, Qt::WindowDoesNotAcceptFocus); // clicks leave the focus with the player
    window.setAttribute(Qt::WA_NativeWindow);
    window.winId();
    window.windowHandle()->setParent(QWindow::fromWinId(WId(parentId)));
    window.setGeometry(place);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    PageViewEvents viewEvents;
    viewEvents.engineLost = [&window, events] {
        // The player shows its note where the page was until the next navigate.
        window.hide();
        Report(events, pagehost::Lost);
    };
    viewEvents.shown = [events](const QString &address) { Report(events, pagehost::Shown, address); };
    QWidget *widget = factory->createPageView(&window, std::move(viewEvents));
    auto *view = dynamic_cast<PageView *>(widget);
    if (!view) {
        qWarning("guide page not shown: the plugin made no page view");
        return pagehost::ExitEngineUnavailable;
    }
    layout->addWidget(widget);
    window.show();
    PassKeysToParent(*window.windowHandle());

    CommandReader commands(window, *view, app);
    Report(events, pagehost::Ready);
    const int status = app.exec();
    delete widget; // the engine's view goes before the engine itself
    return status;
}
