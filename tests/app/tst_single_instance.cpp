// Only one player runs per user: a second copy ends at once, silently, before
// it fetches anything, and the first goes on untouched.
#include "StaticWebServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyEndsAtOnce()
    {
        StaticWebServer server(18766); // the settings host this build was made for
        QVERIFY(server.ok());
        QVERIFY(server.writeFile("settingLumo.txt", "[config]\r\nmmswl=x\r\n"));
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString program = QStringLiteral(LUMO_BINARY_DIR "/bin/lumoplayer_solo");

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 1, 10000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().isEmpty());

        QTest::qWait(300);
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(5000));

        // With the first gone, the lock is free again.
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(program, {});
        QVERIFY(third.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 2, 10000);
        third.terminate();
        QVERIFY(third.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
