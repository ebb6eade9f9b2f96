// What a blind listener hears: Orca itself, headless on a private desktop
// and accessibility bus, its speech logged, while the player shows the
// notice of the day and, with the window focused, plays and stops with the
// keyboard. Orca must say the notice as it appears and each new status
// within 2 s of the window showing it.
#include "tests/support/AtSpiSession.h"
#include "tests/support/IcecastStation.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PlayerStage.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <csignal>
#include <optional>
#include <sys/prctl.h>

using testsupport::AtSpiSession;
using testsupport::PlayerProcess;
using testsupport::PlayerStage;
using testsupport::XvfbDesktop;

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");
const QString Notice = QStringLiteral("今晚八点直播音乐会");

// Orca, started on the session of `atspi` with a home of its own, its
// debug log (every line it speaks, every event it hears) in that home
// (tests/support/orca_headless.py: beside any other Orca on the machine).
class Orca {
public:
    explicit Orca(const AtSpiSession &atspi)
    {
        QProcessEnvironment env = atspi.environment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path() + QStringLiteral("/run"));
        QDir(home_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home_.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The speech server's null output: nothing is heard, Orca logs it all.
        QDir(home_.path()).mkpath(QStringLiteral(".config/speech-dispatcher"));
        QFile conf(home_.path() + QStringLiteral("/.config/speech-dispatcher/speechd.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\n");
        conf.close();
        log_ = home_.path() + QStringLiteral("/orca.log");
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {testsupport::sourcePath(QStringLiteral("tests/support/orca_headless.py")), log_});
    }
    ~Orca()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }

    // The lines of its log that say what it spoke or heard of a name, read
    // on as the log grows (the whole log is megabytes).
    const QStringList &lines() const
    {
        QFile file(log_);
        if (file.open(QIODevice::ReadOnly) && file.seek(read_)) {
            partial_ += file.readAll();
            read_ = file.pos();
            const qsizetype end = partial_.lastIndexOf('\n');
            if (end >= 0) {
                for (const QByteArray &line : partial_.left(end).split('\n'))
                    if (line.contains("SPEECH OUTPUT:") || line.contains("accessible-name"))
                        lines_ << QString::fromUtf8(line);
                partial_.remove(0, end + 1);
            }
        }
        return lines_;
    }
    // Every line it spoke, in order.
    QStringList spoken() const
    {
        QStringList said;
        for (const QString &line : lines())
            if (line.contains(QStringLiteral("SPEECH OUTPUT:")))
                said << line;
        return said;
    }
    // When it first logged a line containing all of `pieces`, at `from` (seconds of the day) or later.
    std::optional<double> firstTime(const QStringList &pieces, double from = 0) const
    {
        static const QRegularExpression stamp(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d\\.\\d+) - "));
        for (const QString &line : lines()) {
            if (!std::all_of(pieces.begin(), pieces.end(), [&](const QString &p) { return line.contains(p); }))
                continue;
            const auto m = stamp.match(line);
            if (!m.hasMatch())
                continue;
            const double at = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toDouble();
            if (at >= from)
                return at;
        }
        return std::nullopt;
    }
    bool running() { return process_.state() == QProcess::Running; }
    QString output() { return QString::fromUtf8(process_.readAll().right(3000)); }

private:
    QTemporaryDir home_;
    QString log_;
    QProcess process_;
    mutable qint64 read_ = 0;
    mutable QByteArray partial_;
    mutable QStringList lines_;
};

double secondsOfTheDay()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

bool spokeWith(const Orca &orca, const QString &piece, double from = 0)
{
    return orca.firstTime({QStringLiteral("SPEECH OUTPUT:"), piece}, from).has_value();
}
} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT
private slots:
    void orcaSaysTheNoticeAndEachStatus()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        PlayerStage stage;
        QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
        IcecastStation &station = *stage.station;
        QDBusConnection dbus = QDBusConnection::connectToBus(stage.bus.address(), QStringLiteral("orca"));
        AtSpiSession atspi(stage.bus.address(), desktop.environment());
        QVERIFY2(atspi.ok(), qPrintable(atspi.errorString()));
        QVERIFY(station.writeWebFile("guide.html", "<html><body>guide</body></html>"));
        QVERIFY(stage.serve(stage.stationSettings()
                                .with("url", station.baseUrl() + "/guide.html")
                                .with("softdownurl", station.baseUrl() + "/setup.html")
                                .with("notice", Notice)
                                .with("noticeurl", station.baseUrl() + "/notice.html")
                                .with("noticedate", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));

        Orca orca(atspi);
        // Its first words (in the language of the session) say it is on.
        QTRY_VERIFY2_WITH_TIMEOUT(!orca.spoken().isEmpty(), qPrintable(orca.output()), 60000);

        // The notice of the day appears at start: Orca says it, the window hidden.
        PlayerProcess player({.base = atspi.environment(),
                              .settingsHost = stage.settings.host(),
                              .busAddress = stage.bus.address(),
                              .program = QStringLiteral("lumoplayer_a11y")});
        QVERIFY(player.start());
        QVERIFY(desktop.waitForTrayIcon(15000));
        QTRY_VERIFY_WITH_TIMEOUT(spokeWith(orca, Notice), 20000);

        // The window up with the keyboard's focus (launched again).
        QCOMPARE(player.runAgain(15000), 0);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.xdotool({"getwindowfocus", "getwindowname"}).out.trimmed(),
                                  QByteArray("Lumoplayer"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(spokeWith(orca, QStringLiteral("播放")), 10000); // the focused play mark

        // Space plays: the statuses on the way are said, each within 2 s of
        // the status line showing it (as Orca heard the line change).
        const double keyed = secondsOfTheDay();
        QVERIFY(desktop.xdotool({"key", "space"}).ok());
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 1, 15000);
        // A station just started may fail the first attempts; the player's
        // back-off tries again after up to 4, then 8 s.
        QTRY_VERIFY_WITH_TIMEOUT(spokeWith(orca, QStringLiteral("正在播放"), keyed), 20000);
        const auto shown = orca.firstTime({QStringLiteral("accessible-name"), QStringLiteral("| 正在播放]")}, keyed);
        const auto playingSaid = orca.firstTime({QStringLiteral("SPEECH OUTPUT:"), QStringLiteral("正在播放")}, keyed);
        QVERIFY(playingSaid);
        const double playingFrom = shown ? *shown : keyed;
        QVERIFY2(*playingSaid - playingFrom < 2.0, qPrintable(QString::number(*playingSaid - playingFrom)));
        // The first status after the key (a short-lived one may give way to
        // the next: statuses are said at most once a second, the latest last).
        std::optional<double> firstSaid;
        for (const char *status : {"准备就绪", "正在连接", "缓冲", "等待", "正在播放"}) {
            const auto at = orca.firstTime({QStringLiteral("SPEECH OUTPUT:"), QString::fromUtf8(status)}, keyed);
            if (at && (!firstSaid || *at < *firstSaid))
                firstSaid = at;
        }
        QVERIFY2(firstSaid && *firstSaid - keyed < 2.0, qPrintable(orca.spoken().join('\n')));

        // Return on the play mark stops: 停止 said within 2 s.
        const double stopped = secondsOfTheDay();
        QVERIFY(desktop.xdotool({"key", "Return"}).ok());
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(spokeWith(orca, QStringLiteral("停止"), stopped), 10000);
        const auto stopSaid = orca.firstTime({QStringLiteral("SPEECH OUTPUT:"), QStringLiteral("停止")}, stopped);
        QVERIFY2(*stopSaid - stopped < 2.0, qPrintable(QString::number(*stopSaid - stopped)));

        // For the record: what Orca said, and how soon.
        qInfo("Orca said:\n%s", qPrintable(orca.spoken().join(QLatin1Char('\n'))));
        qInfo("first status %.3f s after the key; 正在播放 %.3f s after the line showed it; 停止 %.3f s after the key",
              *firstSaid - keyed, *playingSaid - playingFrom, *stopSaid - stopped);
        QVERIFY(orca.running());

        QDBusMessage quit = QDBusMessage::createMethodCall(MprisName, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2", "Quit");
        dbus.asyncCall(quit);
        QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
    }
};

QTEST_GUILESS_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
