// Requests made while a settings operation (a fetch with its load) runs have
// the outcome of the same requests made, in the same order, right after it:
// each sequence runs twice, once during an operation and once after it, and
// the two outcomes are compared. A play that a later stop cancelled opens no
// stream at all.
#include <QtTest>

#include "tests/playback/PlaybackRig.h"
#include "tests/playback/ScriptedPlayer.h"

namespace {

const QString OldNet = QStringLiteral("http://127.0.0.1:1/net-old.mp3");
const QString OldFm = QStringLiteral("http://127.0.0.1:1/fm-old.mp3");
const QString NewNet = QStringLiteral("http://127.0.0.1:1/net-new.mp3");
const QString NewFm = QStringLiteral("http://127.0.0.1:1/fm-new.mp3");

// What the operation's load does: the new addresses, the net radio current,
// and a fetch that worked.
void load(PlaybackRig &rig)
{
    rig.load(NewNet, NewFm);
    rig.window.SettingsReady = true;
}

void request(PlaybackController &c, const QString &r)
{
    if (r == QLatin1String("play"))
        c.play();
    else if (r == QLatin1String("stop"))
        c.stop();
    else if (r == QLatin1String("toggle"))
        c.toggle();
    else if (r == QLatin1String("fm"))
        c.chooseChannel(Channel::Fm);
    else if (r == QLatin1String("net"))
        c.chooseChannel(Channel::Net);
    else
        QFAIL(qPrintable(QStringLiteral("unknown request ") + r));
}

// The player's last command, and with it what is heard.
QString heard(const ScriptedPlayer &A1)
{
    for (qsizetype i = A1.calls.size() - 1; i >= 0; --i) {
        if (A1.calls[i] == QLatin1String("stop"))
            return QStringLiteral("silence");
        if (A1.calls[i] == QLatin1String("play"))
            return A1.source;
    }
    return QStringLiteral("silence");
}

struct Outcome {
    QString text;   // request, marks, current stream, what is heard
    int opens = 0;  // streams opened after the requests began
};

// The requests, made during an operation or after it, from a start that
// plays (or not) with the settings of before.
Outcome run(const QStringList &requests, bool playingBefore, bool settingsReady, bool during)
{
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    rig.load(OldNet, OldFm);
    rig.window.SettingsReady = settingsReady;
    // A failed last fetch makes the first play retry it; the retry brings the new settings.
    rig.window.retry = [&] { load(rig); };
    if (playingBefore) {
        rig.window.SettingsReady = true;
        rig.controller.play();
        rig.window.SettingsReady = settingsReady;
    }
    A1.calls.clear();
    rig.window.marks.clear();

    if (during) {
        rig.window.openOperation();
        for (const QString &r : requests)
            request(rig.controller, r);
        rig.window.endOperation([&] { load(rig); });
    } else {
        load(rig);
        for (const QString &r : requests)
            request(rig.controller, r);
    }
    Outcome o;
    o.text = QStringLiteral("nplay=%1 marks=%2 current=%3 heard=%4")
                 .arg(rig.controller.nplay)
                 .arg(rig.window.marks.mid(rig.window.marks.size() - 2).join(QLatin1Char(',')),
                      rig.controller.CurrentStreamUrl(), heard(A1));
    o.opens = int(A1.calls.count(QStringLiteral("play")));
    return o;
}

} // namespace

class TstRequests : public QObject {
    Q_OBJECT
private slots:
    void duringEqualsAfter_data();
    void duringEqualsAfter();
    void chosenChannelPlaysWhenALaterLoadBringsItsAddress_data();
    void chosenChannelPlaysWhenALaterLoadBringsItsAddress();
};

void TstRequests::duringEqualsAfter_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("playingBefore");
    QTest::addColumn<bool>("settingsReady"); // the last fetch before the operation worked
    QTest::addColumn<QString>("heard");      // what plays in the end
    QTest::addColumn<int>("opens");          // streams opened when made during the operation

    QTest::newRow("play") << QStringList{"play"} << false << true << NewNet << 1;
    QTest::newRow("play, stop") << QStringList{"play", "stop"} << false << true << "silence" << 0;
    QTest::newRow("play, stop, play") << QStringList{"play", "stop", "play"} << false << true << NewNet << 1;
    QTest::newRow("toggle twice (Space, Space)") << QStringList{"toggle", "toggle"} << false << true << "silence" << 0;
    QTest::newRow("stop while playing") << QStringList{"stop"} << true << true << "silence" << 0;
    QTest::newRow("stop, play while playing") << QStringList{"stop", "play"} << true << true << NewNet << 1;
    QTest::newRow("FM chosen") << QStringList{"fm"} << false << true << NewFm << 1;
    QTest::newRow("FM chosen while playing") << QStringList{"fm"} << true << true << NewFm << 1;
    QTest::newRow("FM chosen, then stop") << QStringList{"fm", "stop"} << true << true << "silence" << 0;
    QTest::newRow("FM, then net") << QStringList{"fm", "net"} << false << true << NewNet << 1;
    QTest::newRow("play, then FM") << QStringList{"play", "fm"} << false << true << NewFm << 1;
    QTest::newRow("play after a failed fetch") << QStringList{"play"} << false << false << NewNet << 1;
    QTest::newRow("play, stop after a failed fetch") << QStringList{"play", "stop"} << false << false << "silence" << 0;
    QTest::newRow("FM after a failed fetch") << QStringList{"fm"} << false << false << NewFm << 1;
    QTest::newRow("stop with nothing playing") << QStringList{"stop"} << false << true << "silence" << 0;
}

void TstRequests::duringEqualsAfter()
{
    QFETCH(QStringList, requests);
    QFETCH(bool, playingBefore);
    QFETCH(bool, settingsReady);
    QFETCH(QString, heard);
    QFETCH(int, opens);

    const Outcome during = run(requests, playingBefore, settingsReady, true);
    const Outcome after = run(requests, playingBefore, settingsReady, false);
    QCOMPARE(during.text, after.text);
    QVERIFY2(during.text.endsWith(QStringLiteral("heard=") + heard), qPrintable(during.text));
    QCOMPARE(during.opens, opens);
    QVERIFY(during.opens <= after.opens);
}

// A first start with the station's server away: no copy, no address. A
// channel is chosen (its own retry fails, its load brings nothing); a later
// load, the clock's, brings the first addresses and makes the net radio
// current. The standing request plays the channel it chose, never the net
// radio under the FM skin; the net radio is current for the next request.
void TstRequests::chosenChannelPlaysWhenALaterLoadBringsItsAddress_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("plays");
    QTest::addColumn<QString>("tip");
    QTest::newRow("调频广播") << "fm" << NewFm << QStringLiteral("当前频道:调频广播");
    QTest::newRow("网络电台") << "net" << NewNet << QStringLiteral("当前频道:网络电台");
    QTest::newRow("播放") << "play" << NewNet << QString();
}

void TstRequests::chosenChannelPlaysWhenALaterLoadBringsItsAddress()
{
    QFETCH(QString, request);
    QFETCH(QString, plays);
    QFETCH(QString, tip);
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    rig.window.SettingsReady = false; // and the play's own retry fails again
    QList<Channel> given;
    connect(&rig.controller, &PlaybackController::StreamGiven, this, [&](Channel c) { given << c; });
    ::request(rig.controller, request);
    QCOMPARE(rig.controller.nplay, qint16(1));
    QCOMPARE(A1.source, QString()); // nothing to play yet

    load(rig); // the clock's retry, a minute later
    QCOMPARE(heard(A1), plays);
    QCOMPARE(rig.window.channelTip, tip);
    QCOMPARE(given.size(), 2);
    QCOMPARE(given.last(), request == QLatin1String("fm") ? Channel::Fm : Channel::Net);
    QCOMPARE(A1.calls.count(QStringLiteral("play")), 2);

    // Another load while it plays leaves it alone.
    load(rig);
    QCOMPARE(given.size(), 2);
    // The next request plays what the loads made current.
    rig.controller.stop();
    rig.controller.play();
    QCOMPARE(heard(A1), NewNet);
}

QTEST_GUILESS_MAIN(TstRequests)
#include "tst_requests.moc"
