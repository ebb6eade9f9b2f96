/*
 * Quiets two sources: the web engine through its environment flags, Qt's messages through a
 * handler. LUMO_DEBUG above zero skips both. The pointer in g_program is kept, not copied, so the
 * name must outlive the handler.
 */
#include "platform/QuietConsole.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {
const char *g_program = "";
}

void QuietConsole(const char *program)
{
    if (qEnvironmentVariableIntValue("LUMO_DEBUG") > 0) {
        QLoggingCategory::setFilterRules(QStringLiteral("lumo.*=true"));
        return;
    }
    // A program the player starts inherits the flags already.
    const QByteArray quiet = "--log-level=3 --disable-logging";
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Appended, so flags already set survive, and not added twice.
    if (!flags.contains(quiet))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + (flags.isEmpty() ? "" : " ") + quiet);
    g_program = program;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) { // the program ends: say why
            std::fprintf(stderr, "%s: %s\n", g_program, qPrintable(message));
            std::abort();
        }
    });
}
