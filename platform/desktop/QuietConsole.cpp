#include "platform/desktop/QuietConsole.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {
const char *g_program = "";
int g_console = -1;              // the standard error the program was started with
std::terminate_handler g_terminate = nullptr;

// The program is about to end abnormally: what is said about it from now on
// reaches the console again.
void restoreConsole()
{
    if (g_console >= 0)
        dup2(g_console, STDERR_FILENO);
}

// The libraries the program loads print to the standard error on their own,
// past any message handler: ALSA ("Unknown PCM default") and PipeWire ("can't
// load config client.conf") on a machine with no sound device, the toolkit's
// platform plugins, the web engine's processes. Their descriptor goes nowhere;
// the console is kept aside for the program's own last words.
void silenceStandardError()
{
    const int console = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (console < 0 || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) {
        if (console >= 0)
            close(console);
        if (nowhere >= 0)
            close(nowhere);
        return;
    }
    close(nowhere);
    g_console = console;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build's findings are the point of that build.
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(console)));
#endif
    // An exception nobody caught says what it was, as it would have.
    g_terminate = std::set_terminate([] {
        restoreConsole();
        if (g_terminate)
            g_terminate();
        std::abort();
    });
}
} // namespace

void QuietConsole(const char *program)
{
    if (qEnvironmentVariableIntValue("LUMO_DEBUG") > 0) {
        QLoggingCategory::setFilterRules(QStringLiteral("lumo.*=true"));
        return;
    }
    // A program the player starts inherits the flags already.
    const QByteArray quiet = "--log-level=3 --disable-logging";
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(quiet))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + (flags.isEmpty() ? "" : " ") + quiet);
    g_program = program;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) { // the program ends: say why
            restoreConsole();
            std::fprintf(stderr, "%s: %s\n", g_program, qPrintable(message));
            std::abort();
        }
    });
    silenceStandardError();
}
