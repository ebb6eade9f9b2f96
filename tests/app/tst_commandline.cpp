// The command line: the player takes no arguments for its work; --help, -h
// and --version answer on the console and end at once, starting nothing (no
// settings fetched, no window, no word to a copy already running); anything
// else it does not know is refused in one line with status 2. The toolkit's
// own options are left for the toolkit.
#include "app/CommandLine.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/XvfbDesktop.h"

#include <QElapsedTimer>
#include <QTest>

using testsupport::PlayerProcess;
using testsupport::XvfbDesktop;

Q_DECLARE_METATYPE(CommandLineAction)

namespace {
const QByteArray Usage = "Usage: lumoplayer [--help] [--version]\n";
const QByteArray Version = "lumoplayer 1.0\n";
} // namespace

class TstCommandLine : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLineAction>("action");
        QTest::addColumn<QString>("text"); // its first line
        const auto Run = CommandLineAction::Run, Help = CommandLineAction::Help,
                   Version = CommandLineAction::Version, Refuse = CommandLineAction::Refuse;
        const QString see = QStringLiteral(" (see 'lumoplayer --help')");
        QTest::newRow("none") << QStringList{} << Run << "";
        QTest::newRow("--help") << QStringList{"--help"} << Help << "Usage: lumoplayer [--help] [--version]";
        QTest::newRow("-h") << QStringList{"-h"} << Help << "Usage: lumoplayer [--help] [--version]";
        QTest::newRow("--version") << QStringList{"--version"} << Version << "lumoplayer 1.0";
        QTest::newRow("the first that answers wins") << QStringList{"--version", "--help"} << Version
                                                     << "lumoplayer 1.0";
        QTest::newRow("--verbose") << QStringList{"--verbose"} << Refuse << "lumoplayer: unknown option '--verbose'" + see;
        QTest::newRow("-v") << QStringList{"-v"} << Refuse << "lumoplayer: unknown option '-v'" + see;
        QTest::newRow("--help=1") << QStringList{"--help=1"} << Refuse << "lumoplayer: unknown option '--help=1'" + see;
        QTest::newRow("refused before a later --help") << QStringList{"--bogus", "--help"} << Refuse
                                                       << "lumoplayer: unknown option '--bogus'" + see;
        QTest::newRow("an address") << QStringList{"http://127.0.0.1/net.mp3"} << Refuse
                                    << "lumoplayer: takes no arguments: 'http://127.0.0.1/net.mp3'" + see;
        QTest::newRow("-") << QStringList{"-"} << Refuse << "lumoplayer: takes no arguments: '-'" + see;
        // The toolkit's: a session manager restarts a program with -session.
        QTest::newRow("-session ID") << QStringList{"-session", "10abc"} << Run << "";
        QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << Run << "";
        QTest::newRow("--platform=offscreen") << QStringList{"--platform=offscreen"} << Run << "";
        QTest::newRow("-style=fusion -reverse") << QStringList{"-style=fusion", "-reverse"} << Run << "";
        QTest::newRow("-platform without its value") << QStringList{"-platform"} << Refuse
                                                     << "lumoplayer: option '-platform' needs a value" + see;
        QTest::newRow("-reverse=1") << QStringList{"-reverse=1"} << Refuse << "lumoplayer: unknown option '-reverse=1'" + see;
        // A value is a value: "--help" after -style names a style.
        QTest::newRow("-style --help") << QStringList{"-style", "--help"} << Run << "";
    }
    void read()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLineAction, action);
        QFETCH(QString, text);
        const CommandLineAnswer answer = ReadCommandLine(arguments);
        QCOMPARE(answer.action, action);
        QCOMPARE(answer.text.section(QLatin1Char('\n'), 0, 0), text);
        QCOMPARE(answer.exitCode, action == CommandLineAction::Refuse ? 2 : 0);
    }

    // The real program, with no copy running: it answers and ends, and the
    // station's server never hears of it.
    void answersAndEndsStartingNothing_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("said"); // how its console output starts
        QTest::newRow("--help") << "--help" << 0 << Usage;
        QTest::newRow("-h") << "-h" << 0 << Usage;
        QTest::newRow("--version") << "--version" << 0 << Version;
        QTest::newRow("--bogus") << "--bogus" << 2
                                 << QByteArray("lumoplayer: unknown option '--bogus' (see 'lumoplayer --help')\n");
    }
    void answersAndEndsStartingNothing()
    {
        QFETCH(QString, argument);
        QFETCH(int, status);
        QFETCH(QByteArray, said);
        StaticWebServer server;
        QVERIFY2(server.ok(), qPrintable(server.errorString()));
        QVERIFY(server.writeFile("settingLumo.txt", testsupport::quietSettings()));
        PlayerProcess player({.settingsHost = server.host(), .program = QStringLiteral("lumoplayer_solo")});
        QByteArray console;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(player.runAgain(15000, &console, {argument}), status);
        qInfo("%s ended after %lld ms", qPrintable(argument), qlonglong(clock.elapsed()));
        QVERIFY2(console.startsWith(said), console.constData());
        if (status != 0)
            QCOMPARE(console.count('\n'), 1); // one line
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 0);
    }

    // With a copy running in the tray: --version and --help answer as
    // before, and the running copy is not asked to show its window.
    void answersBesideARunningCopy()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        StaticWebServer server;
        QVERIFY2(server.ok(), qPrintable(server.errorString()));
        QVERIFY(server.writeFile("settingLumo.txt", testsupport::quietSettings()));
        const auto windowShown = [&] {
            return desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok();
        };
        PlayerProcess first({.base = desktop.environment(),
                             .settingsHost = server.host(),
                             .program = QStringLiteral("lumoplayer_solo")});
        QVERIFY(first.start());
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 1, 15000);
        QVERIFY(desktop.waitForTrayIcon(15000));
        QVERIFY(!windowShown());

        for (const auto &[argument, said] : {std::pair{"--version", Version}, std::pair{"--help", Usage}}) {
            QByteArray console;
            QCOMPARE(first.runAgain(15000, &console, {QLatin1String(argument)}), 0);
            QVERIFY2(console.startsWith(said), console.constData());
        }
        // What a plain second start would do: had they asked, it would be up by now.
        QCOMPARE(first.runAgain(15000), 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 10000);
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QVERIFY(first.isRunning());
        first.process().terminate();
        QVERIFY(first.process().waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
