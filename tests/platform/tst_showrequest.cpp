// The show-request listener while the process has no file descriptor to
// spare: a second copy's request waits, the listener does not spin on it,
// and it is answered once descriptors are free again.
#include "platform/desktop/ShowRequest.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

class TstShowRequest : public QObject {
    Q_OBJECT
private slots:
    void waitsWithoutSpinningWhileOutOfDescriptors();
};

void TstShowRequest::waitsWithoutSpinningWhileOutOfDescriptors()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ShowRequestListener listener;
    QVERIFY(listener.listen(folder.path().toStdString()));
    QSignalSpy shown(&listener, &ShowRequestListener::showRequested);

    // A second copy's request, queued at the listener before the descriptors run out.
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(client >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = (folder.path() + QStringLiteral("/lumoplayer.socket")).toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    QVERIFY(::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QCOMPARE(send(client, "show\n", 5, MSG_NOSIGNAL), ssize_t(5));

    // No descriptor left: the lowest free one is the limit.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &before) == 0);
    const int lowestFree = dup(0);
    QVERIFY(lowestFree >= 0);
    close(lowestFree);
    rlimit exhausted = before;
    exhausted.rlim_cur = rlim_t(lowestFree);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &exhausted) == 0);
    QCOMPARE(dup(0), -1);

    // A second of the event loop with the request waiting: a listener that
    // tries again at every wake-up keeps a core busy all that time.
    const double cpuBefore = cpuSeconds();
    QTest::qWait(1000);
    const double busy = cpuSeconds() - cpuBefore;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &before) == 0);
    QVERIFY2(busy < 0.25, qPrintable(QStringLiteral("%1 s of CPU in one second of waiting").arg(busy)));
    QCOMPARE(shown.count(), 0);

    // Descriptors free again: the request is heard and answered.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
    char answer[4] = {};
    timeval bound{5, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    QCOMPARE(recv(client, answer, 3, 0), ssize_t(3));
    QCOMPARE(QByteArray(answer), QByteArray("ok\n"));
    close(client);
}

QTEST_GUILESS_MAIN(TstShowRequest)
#include "tst_showrequest.moc"
