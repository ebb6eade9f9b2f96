// The waits between attempts to reach a stream, with a random source of the
// test's own: each wait is a part of its step between a quarter and the
// whole, the steps grow to the 30 s ceiling, a reset starts them again, and a
// server's "later" holds the next attempt back, bounded. The system's own
// source spreads the waits over that whole range, and a whole audience that
// lost the station together comes back spread out.
#include "platform/media/ReconnectBackoff.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Hands out the parts in turn, then the last one again.
ReconnectBackoff::Random scripted(QList<double> parts)
{
    return [parts, at = qsizetype(0)]() mutable { return parts.at(std::min(at++, parts.size() - 1)); };
}

} // namespace

class TstReconnectBackoff : public QObject {
    Q_OBJECT
private slots:
    void waitsFollowTheirSteps_data();
    void waitsFollowTheirSteps();
    void resetStartsFromTheFirstStep();
    void serverLaterHoldsTheNextAttempt_data();
    void serverLaterHoldsTheNextAttempt();
    void systemSourceSpreadsTheWaits();
    void audienceDroppedTogetherSpreadsOut();
};

void TstReconnectBackoff::waitsFollowTheirSteps_data()
{
    QTest::addColumn<QList<double>>("parts");
    QTest::addColumn<QList<int>>("waits");
    // Steps 4, 8, 16, 30, 30, 30 s.
    QTest::newRow("the shortest") << QList<double>{0} << QList<int>{1000, 2000, 4000, 7500, 7500, 7500};
    QTest::newRow("the whole step") << QList<double>{1} << QList<int>{4000, 8000, 16000, 30000, 30000, 30000};
    QTest::newRow("half way") << QList<double>{0.5} << QList<int>{2500, 5000, 10000, 18750, 18750, 18750};
    QTest::newRow("mixed") << QList<double>{0.2, 0.9, 0.0, 1.0, 0.6, 0.1}
                           << QList<int>{1600, 7400, 4000, 30000, 21000, 9750};
    // A source that strays out of [0, 1] still gives waits within the step.
    QTest::newRow("out of range") << QList<double>{-3, 7} << QList<int>{1000, 8000, 16000, 30000, 30000, 30000};
}

void TstReconnectBackoff::waitsFollowTheirSteps()
{
    QFETCH(QList<double>, parts);
    QFETCH(QList<int>, waits);
    ReconnectBackoff backoff(scripted(parts));
    QList<int> got;
    for (qsizetype i = 0; i < waits.size(); ++i)
        got.append(backoff.failed());
    QCOMPARE(got, waits);
    // Far beyond: still the ceiling.
    for (int i = 0; i < 1000; ++i)
        QVERIFY(backoff.failed() <= 30000);
    QCOMPARE(ReconnectBackoff::stepMs(1000), 30000);
    QCOMPARE(ReconnectBackoff::stepMs(-1), 4000);
}

void TstReconnectBackoff::resetStartsFromTheFirstStep()
{
    ReconnectBackoff backoff(scripted({1}));
    QCOMPARE(backoff.failed(), 4000);
    QCOMPARE(backoff.failed(), 8000);
    QCOMPARE(backoff.failed(), 16000);
    backoff.reset(); // a connection that played long enough
    QCOMPARE(backoff.failures(), 0);
    QCOMPARE(backoff.failed(), 4000);
    QCOMPARE(backoff.failed(), 8000);
}

void TstReconnectBackoff::serverLaterHoldsTheNextAttempt_data()
{
    QTest::addColumn<int>("failuresBefore");
    QTest::addColumn<double>("part");
    QTest::addColumn<int>("laterMs");
    QTest::addColumn<int>("wait");
    QTest::newRow("20 s, the shortest draw") << 0 << 0.0 << 20000 << 20000;
    QTest::newRow("20 s, spread by a quarter at most") << 0 << 1.0 << 20000 << 25000;
    QTest::newRow("20 s, half way") << 0 << 0.5 << 20000 << 22500;
    // The back-off's own wait is longer than the server's: the longer counts.
    QTest::newRow("1 s after the ceiling") << 6 << 1.0 << 1000 << 30000;
    QTest::newRow("an hour, bounded to 5 min") << 0 << 0.0 << 3600 * 1000 << 300000;
    QTest::newRow("an hour, bounded also with the spread") << 0 << 1.0 << 3600 * 1000 << 300000;
    QTest::newRow("4 min 50 s, spread to the bound") << 0 << 1.0 << 290000 << 300000;
    QTest::newRow("no later") << 0 << 0.0 << 0 << 1000;
}

void TstReconnectBackoff::serverLaterHoldsTheNextAttempt()
{
    QFETCH(int, failuresBefore);
    QFETCH(double, part);
    QFETCH(int, laterMs);
    QFETCH(int, wait);
    ReconnectBackoff backoff(scripted({part}));
    for (int i = 0; i < failuresBefore; ++i)
        backoff.failed();
    QCOMPARE(backoff.failed(laterMs), wait);
    // A refusal with "later" counts as a failed attempt like any other.
    QCOMPARE(backoff.failures(), std::min(failuresBefore + 1, int(ReconnectBackoff::StepsMs.size())));
}

void TstReconnectBackoff::systemSourceSpreadsTheWaits()
{
    // Ten thousand listeners' first waits: all within a quarter and the whole
    // of the step, over that whole range, evenly (the mean of a uniform draw
    // is 2.5 s here; ten thousand draws stray from it by some 9 ms).
    constexpr int Listeners = 10000;
    int least = 1 << 30, most = 0;
    double sum = 0;
    int tenths[10] = {};
    for (int i = 0; i < Listeners; ++i) {
        ReconnectBackoff backoff;
        const int wait = backoff.failed();
        least = std::min(least, wait);
        most = std::max(most, wait);
        sum += wait;
        ++tenths[std::min(9, (wait - 1000) * 10 / 3000)];
    }
    QVERIFY2(least >= 1000 && most <= 4000, qPrintable(QStringLiteral("%1 to %2 ms").arg(least).arg(most)));
    QVERIFY2(least < 1050 && most > 3950, qPrintable(QStringLiteral("%1 to %2 ms").arg(least).arg(most)));
    QVERIFY2(std::abs(sum / Listeners - 2500) < 100, qPrintable(QString::number(sum / Listeners)));
    // No tenth of the range holds much more than a tenth of them.
    for (const int n : tenths)
        QVERIFY2(n < Listeners / 10 * 1.2, qPrintable(QString::number(n)));
}

void TstReconnectBackoff::audienceDroppedTogetherSpreadsOut()
{
    // Ten thousand listeners lose the station in the same instant; it is
    // back 20 s later. No 100 ms holds the attempts of more than 5 % of them
    // (bench/reconnect_sim.cpp draws the whole picture).
    constexpr int Listeners = 10000;
    constexpr int BackMs = 20000;
    std::mt19937_64 random(37);
    std::uniform_real_distribution<double> part(0.0, 1.0);
    std::vector<int> windows(2000, 0); // 100 ms each, 200 s
    for (int i = 0; i < Listeners; ++i) {
        ReconnectBackoff backoff([&] { return part(random); });
        long at = 0;
        do {
            at += backoff.failed();
            ++windows[std::size_t(at / 100)];
        } while (at < BackMs);
    }
    const auto most = std::max_element(windows.begin(), windows.end());
    QVERIFY2(*most <= Listeners / 20, qPrintable(QStringLiteral("%1 attempts in the 100 ms from %2 ms")
                                                     .arg(*most).arg((most - windows.begin()) * 100)));
}

QTEST_APPLESS_MAIN(TstReconnectBackoff)
#include "tst_reconnectbackoff.moc"
