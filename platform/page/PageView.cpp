#include "platform/page/PageView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

#include <algorithm>

#include <unistd.h>

namespace {
// Where the engine looks for its helper program, in its own order.
QStringList helperCandidates()
{
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    const QString name = QStringLiteral("/QtWebEngineProcess");
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + name,
            QCoreApplication::applicationDirPath() + name};
}
} // namespace

QString pageEngineUnavailableReason()
{
    // The engine refuses to run as root unless its sandbox was turned off by
    // whoever started the program; the program never turns it off itself.
    const bool sandboxOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")
        || QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
    if ((getuid() == 0 || geteuid() == 0) && !sandboxOff)
        return QStringLiteral("running as root with the web engine's sandbox on");
    const QStringList helpers = helperCandidates();
    if (std::none_of(helpers.begin(), helpers.end(), [](const QString &path) { return QFileInfo::exists(path); }))
        return QStringLiteral("no web engine helper at ") + helpers.join(QStringLiteral(", "));
    return {};
}
