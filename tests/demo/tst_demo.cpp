// The demo (scripts/demo) as a listener runs it, with a test build of the
// player in place of its own build, ended by a signal the way a terminal, a
// service manager or timeout ends it: nothing it started may be left running.
// Its station runs in sessions of its own, so only the script can stop it.
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// How the demo is ended: whom the signal goes to, and in which order.
enum class Ending {
    CtrlC,          // the terminal's foreground group gets SIGINT
    Timeout,        // timeout: SIGTERM to the script, then to its group
    ServiceManager, // SIGTERM to the main process only
    ClosedTerminal, // SIGHUP to the group
};

// The processes whose environment names this run's port: the demo passes its
// environment to everything it starts, the station and the player included.
QList<qint64> startedBy(quint16 port)
{
    const QByteArray mark = "LUMO_DEMO_PORT=" + QByteArray::number(port);
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z "))
            continue; // gone, or a zombie waiting for its parent
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
            found << pid;
    }
    return found;
}

QString commandLines(const QList<qint64> &pids)
{
    QStringList lines;
    for (qint64 pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        lines << QString::number(pid) + QLatin1Char(' ') + QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' '));
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace

class TstDemo : public QObject {
    Q_OBJECT
private slots:
    void endsEverythingItStarted_data();
    void endsEverythingItStarted();
};

void TstDemo::endsEverythingItStarted_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("chosenDisplay"); // LUMO_DEMO_DISPLAY names the virtual display
    QTest::newRow("Ctrl-C") << Ending::CtrlC << false;
    QTest::newRow("timeout") << Ending::Timeout << false;
    QTest::newRow("service manager") << Ending::ServiceManager << false;
    QTest::newRow("closed terminal, on a display chosen") << Ending::ClosedTerminal << true;
}

void TstDemo::endsEverythingItStarted()
{
    QFETCH(Ending, ending);
    QFETCH(bool, chosenDisplay);
    const quint16 port = testsupport::freeLoopbackPort();
    QVERIFY2(port != 0, "no free loopback port for the demo's station");
    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A machine with no display: the demo brings its own, with a tray.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert("HOME", home.path());
    env.insert("LUMO_DEMO_PORT", QString::number(port));
    env.insert("LUMO_DEMO_PLAYER", QStringLiteral(LUMO_BINARY_DIR "/bin/lumoplayer_e2e"));
    env.insert("LUMO_TEST_SETTINGS_HOST", QStringLiteral("127.0.0.1:%1").arg(port));
    int display = 0;
    if (chosenDisplay) {
        display = 400 + int(::getpid() % 400);
        while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))
               || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
            ++display;
        env.insert("LUMO_DEMO_DISPLAY", QStringLiteral(":%1").arg(display));
    }

    // In a session of its own, as a terminal or a service manager starts it:
    // the script leads its process group.
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral("setsid"), {testsupport::sourcePath("scripts/demo")});
    QVERIFY(demo.waitForStarted(5000));
    const qint64 script = demo.processId();

    // Stops whatever is left when the test ends early.
    const auto stopAll = qScopeGuard([&] {
        ::kill(-script, SIGKILL);
        for (qint64 pid : startedBy(port))
            ::kill(pid, SIGKILL);
        demo.waitForFinished(5000);
    });

    // Running: the station (icecast2 and its three sources) and the player
    // (after the display and its tray).
    const auto missing = [&] {
        const QString lines = commandLines(startedBy(port));
        QStringList absent;
        if (!lines.contains(QStringLiteral("icecast2 ")))
            absent << QStringLiteral("icecast2");
        if (lines.count(QStringLiteral("ffmpeg ")) != 3)
            absent << QStringLiteral("three sources");
        if (!lines.contains(QStringLiteral("lumoplayer_e2e")))
            absent << QStringLiteral("the player");
        return absent;
    };
    QByteArray said;
    for (QDeadlineTimer deadline(120000); !missing().isEmpty() && !deadline.hasExpired()
                                          && demo.state() == QProcess::Running;) {
        demo.waitForReadyRead(200);
        said += demo.readAll();
    }
    const QStringList absent = missing();
    QVERIFY2(absent.isEmpty(), qPrintable("the demo did not come up, missing " + absent.join(QStringLiteral(", "))
                                          + "; it said: " + QString::fromLocal8Bit(said)));
    if (chosenDisplay) {
        // The virtual display where it was asked for, and the player on it.
        const QString lines = commandLines(startedBy(port));
        QVERIFY2(lines.contains(QStringLiteral("Xvfb :%1 ").arg(display)), qPrintable(lines));
        QVERIFY2(QString::fromLocal8Bit(said).contains(QStringLiteral("virtual display :%1").arg(display)),
                 said.constData());
    }

    switch (ending) {
    case Ending::CtrlC:
        ::kill(-script, SIGINT);
        break;
    case Ending::Timeout:
        ::kill(script, SIGTERM);
        ::kill(-script, SIGTERM);
        break;
    case Ending::ServiceManager:
        ::kill(script, SIGTERM);
        break;
    case Ending::ClosedTerminal:
        ::kill(-script, SIGHUP);
        break;
    }
    QVERIFY2(demo.waitForFinished(30000), "the demo did not end within 30 s of the signal");
    said += demo.readAll();

    QList<qint64> left = startedBy(port);
    for (QDeadlineTimer gone(5000); !left.isEmpty() && !gone.hasExpired(); left = startedBy(port))
        QTest::qWait(100);
    const QString leftText = commandLines(left);
    for (qint64 pid : left)
        ::kill(pid, SIGKILL);
    QVERIFY2(left.isEmpty(), qPrintable("left running: " + leftText + "\nthe demo said: " + QString::fromLocal8Bit(said)));
}

QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"
