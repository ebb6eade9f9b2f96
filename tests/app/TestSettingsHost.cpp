// The settings host of the test builds of the program (lumoplayer_e2e,
// lumoplayer_keys, lumoplayer_solo): the test that starts one serves the
// settings on a free loopback port and names it in LUMO_TEST_SETTINGS_HOST,
// so that two runs of the suite on one machine never meet on a fixed port.
// Only these builds read it: the shipped program's host is fixed when it is
// built (app/SettingsHost.cpp), and nothing outside can point it elsewhere.
#include "app/Form1.h"

#include <QRegularExpression>

QString BuildSettingsHost()
{
    // Loopback only; anything else (or nothing) is a host that refuses at once.
    static const QRegularExpression loopback(QStringLiteral("^127\\.0\\.0\\.1:[0-9]{1,5}$"));
    const QString host = qEnvironmentVariable("LUMO_TEST_SETTINGS_HOST");
    return loopback.match(host).hasMatch() ? host : QStringLiteral("127.0.0.1:9");
}
