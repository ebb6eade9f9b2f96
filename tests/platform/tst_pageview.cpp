// The guide page pane with the real web engine plugin on a private X display:
// where the engine cannot start it shows a note and the program goes on; a
// renderer that dies is replaced by the next navigation; a pane hidden for a
// while lets its page go and loads it anew when shown again.
#include "platform/PageView.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/XvfbDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

int parentOf(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toInt() : 0;
}

bool descendsFromThisProcess(int pid)
{
    const int self = getpid();
    for (int i = 0; i < 16 && pid > 1; ++i) { // the engine's helpers sit two or three levels down
        pid = parentOf(pid);
        if (pid == self)
            return true;
    }
    return false;
}

// Renderer processes of the web engine started by this test (other programs
// on the machine may run engines of their own).
QList<int> rendererPids()
{
    QList<int> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray args = cmdline.readAll();
        if (args.contains("--type=renderer") && descendsFromThisProcess(entry.toInt()))
            pids.append(entry.toInt());
    }
    return pids;
}

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

} // namespace

class TstPageView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void notesWhereEngineCannotStart_data();
    void notesWhereEngineCannotStart();
    void replacesDeadRenderer();
    void releasesPageWhenHiddenAWhile();

private:
    QString pageUrl() const { return QStringLiteral("http://%1/guide.html").arg(m_server->host()); }
    StaticWebServer *m_server = nullptr;
};

void TstPageView::initTestCase()
{
    LazyPageView::setPluginPath(QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so"));
    m_server = new StaticWebServer();
    QVERIFY(m_server->ok());
    QVERIFY(m_server->writeFile(QStringLiteral("guide.html"),
                                "<html><body style='background:#c00'>节目导视</body></html>"));
}

void TstPageView::notesWhereEngineCannotStart_data()
{
    // Each row would end the whole test program if the pane started the
    // engine anyway: the engine exits its process in both cases.
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<std::optional<QByteArray>>("value");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("root with the sandbox on") << QByteArray("QTWEBENGINE_DISABLE_SANDBOX")
                                              << std::optional<QByteArray>() << true;
    QTest::newRow("helper program missing") << QByteArray("QTWEBENGINEPROCESS_PATH")
                                            << std::optional<QByteArray>("/nonexistent/QtWebEngineProcess") << false;
}

void TstPageView::notesWhereEngineCannotStart()
{
    QFETCH(QByteArray, variable);
    QFETCH(std::optional<QByteArray>, value);
    QFETCH(bool, needsRoot);
    if (needsRoot && getuid() != 0)
        QSKIP("only as root");
    ScopedEnv env(variable.constData(), value);
    QVERIFY(!pageEngineUnavailableReason().isEmpty());

    QWidget window;
    window.resize(320, 170);
    auto *pane = new LazyPageView(&window);
    pane->resize(320, 170);
    pane->Navigate(pageUrl());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(pane->showsNote());
    QVERIFY(!pane->isLoaded());
    // Navigating again changes nothing and ends nothing.
    pane->Navigate(pageUrl());
    pane->Refresh();
    QVERIFY(pane->showsNote());
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), 0);
}

void TstPageView::replacesDeadRenderer()
{
    QVERIFY2(pageEngineUnavailableReason().isEmpty(), qPrintable(pageEngineUnavailableReason()));
    const int before = m_server->requestsFor(QStringLiteral("/guide.html"));
    LazyPageView pane;
    pane.resize(320, 170);
    pane.Navigate(pageUrl());
    pane.show();
    QVERIFY(pane.isLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("/guide.html")), before + 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!rendererPids().isEmpty(), 10000);
    QVERIFY(!pane.showsNote());

    for (const int pid : rendererPids())
        ::kill(pid, SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(pane.showsNote(), 10000);

    pane.Navigate(pageUrl());
    QVERIFY(!pane.showsNote());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("/guide.html")), before + 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!rendererPids().isEmpty(), 10000);
    QVERIFY(!pane.showsNote());
}

void TstPageView::releasesPageWhenHiddenAWhile()
{
    const int before = m_server->requestsFor(QStringLiteral("/guide.html"));
    LazyPageView pane;
    pane.setReleaseDelay(300);
    pane.resize(320, 170);
    pane.Navigate(pageUrl());
    pane.show();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("/guide.html")), before + 1, 30000);

    // Shown again before the delay: the same page, not loaded again.
    pane.hide();
    pane.show();
    QTest::qWait(600);
    QVERIFY(pane.isLoaded());
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 1);

    // Hidden past the delay: the view goes, with its renderer.
    pane.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.isLoaded(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rendererPids().isEmpty(), 20000);

    // The next show loads the page anew at once.
    pane.show();
    QVERIFY(pane.isLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("/guide.html")), before + 2, 30000);
}

int main(int argc, char **argv)
{
    testsupport::XvfbDesktop desktop;
    if (!desktop.isRunning()) {
        qWarning("no private X display: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    // As the program starts: no OpenGL, the attribute the engine wants.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstPageView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageview.moc"
