// The guide page pane with the real helper program and web engine plugin on a
// private X display: the page shows inside the pane while the engine stays out
// of this process; where the engine cannot start the pane shows a note and the
// program goes on; a renderer or a helper that dies is replaced by the next
// navigation; a pane hidden for a while ends its helper and loads the page
// anew when shown again.
#include "platform/PageHost.h"
#include "platform/PageView.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/XvfbDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

const testsupport::XvfbDesktop *g_desktop = nullptr;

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

bool processGone(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

bool webEngineInThisProcess()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Whether the screen shows the guide page's colour at a point of the pane
// (the page is drawn by the helper, so only the screen itself can tell).
bool showsPageAt(const QWidget &pane, QPoint point)
{
    const QPoint global = pane.mapToGlobal(point);
    const QColor colour = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1)
                              .toImage().pixelColor(0, 0);
    return colour.red() > 160 && colour.green() < 60 && colour.blue() < 60; // #c00
}

bool showsPage(const QWidget &pane)
{
    return showsPageAt(pane, pane.rect().center());
}

// Whether the screen shows what the pane draws itself (its note), with no
// window of the helper over it.
bool showsPaneItself(QWidget &pane)
{
    const QImage own = pane.grab().toImage();
    const QPoint corner = pane.mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, corner.x(), corner.y(), pane.width(), pane.height()).toImage();
    return screen.convertToFormat(QImage::Format_RGB32) == own.convertToFormat(QImage::Format_RGB32);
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
    void showsPageInsideThePane();
    void keysStayWithTheWindow();
    void replacesDeadRenderer();
    void replacesKilledHelper();
    void releasesPageWhenHiddenAWhile();

private:
    QString pageUrl() const { return QStringLiteral("http://%1/guide.html").arg(m_server->host()); }
    StaticWebServer *m_server = nullptr;
};

void TstPageView::initTestCase()
{
    LazyPageView::setPluginPath(QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so"));
    PageHost::setProgram(QStringLiteral(LUMO_TEST_PAGE_HOST));
    m_server = new StaticWebServer();
    QVERIFY(m_server->ok());
    QVERIFY(m_server->writeFile(QStringLiteral("guide.html"),
                                "<html><body style='background:#c00'>节目导视</body></html>"));
}

void TstPageView::notesWhereEngineCannotStart_data()
{
    // The first two rows would end the whole program if the engine were
    // started anyway: it exits its process in both cases. The last two fail
    // only in the helper, which must not be started over and over.
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<std::optional<QByteArray>>("value");
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("plugin");
    const QString program = QStringLiteral(LUMO_TEST_PAGE_HOST);
    const QString plugin = QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so");
    QTest::newRow("root with the sandbox on") << QByteArray("QTWEBENGINE_DISABLE_SANDBOX")
                                              << std::optional<QByteArray>() << true << program << plugin;
    QTest::newRow("engine's helper missing") << QByteArray("QTWEBENGINEPROCESS_PATH")
                                             << std::optional<QByteArray>("/nonexistent/QtWebEngineProcess") << false
                                             << program << plugin;
    QTest::newRow("page helper missing") << QByteArray() << std::optional<QByteArray>() << false
                                         << QStringLiteral("/nonexistent/lumoplayer-page") << plugin;
    QTest::newRow("plugin missing") << QByteArray() << std::optional<QByteArray>() << false << program
                                    << QStringLiteral("/nonexistent/liblumo_webpane.so");
}

void TstPageView::notesWhereEngineCannotStart()
{
    QFETCH(QByteArray, variable);
    QFETCH(std::optional<QByteArray>, value);
    QFETCH(bool, needsRoot);
    QFETCH(QString, program);
    QFETCH(QString, plugin);
    if (needsRoot && getuid() != 0)
        QSKIP("only as root");
    std::optional<ScopedEnv> env;
    if (!variable.isEmpty()) {
        env.emplace(variable.constData(), value);
        QVERIFY(!pageEngineUnavailableReason().isEmpty());
    }
    PageHost::setProgram(program);
    LazyPageView::setPluginPath(plugin);
    const auto restore = qScopeGuard([] {
        PageHost::setProgram(QStringLiteral(LUMO_TEST_PAGE_HOST));
        LazyPageView::setPluginPath(QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so"));
    });

    QWidget window;
    window.resize(320, 170);
    auto *pane = new LazyPageView(&window);
    pane->resize(320, 170);
    pane->Navigate(pageUrl());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(pane->showsNote(), 20000);
    QVERIFY(!pane->isLoaded());
    QCOMPARE(pane->hostProcessId(), 0);
    // Navigating again changes nothing and ends nothing.
    pane->Navigate(pageUrl());
    pane->Refresh();
    QVERIFY(pane->showsNote());
    QCOMPARE(pane->hostProcessId(), 0);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), 0);
}

void TstPageView::showsPageInsideThePane()
{
    QVERIFY2(pageEngineUnavailableReason().isEmpty(), qPrintable(pageEngineUnavailableReason()));
    // Placed as in the main window: the page must land in the pane, not at
    // the window's corner.
    QWidget window;
    window.resize(353, 283);
    auto *pane = new LazyPageView(&window);
    pane->setGeometry(16, 96, 321, 171);
    pane->Navigate(pageUrl());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(pane->isLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(*pane), 30000);
    QVERIFY(showsPageAt(*pane, {1, 1}));
    QVERIFY(showsPageAt(*pane, {pane->width() - 2, pane->height() - 2}));
    QVERIFY(!showsPageAt(*pane, {-2, -2}));
    QVERIFY(!showsPageAt(*pane, {pane->width() + 1, pane->height() + 1}));
    QVERIFY(!pane->showsNote());
    // The engine runs in the helper, never here.
    QVERIFY(pane->hostProcessId() != 0);
    QVERIFY(!webEngineInThisProcess());

    const qint64 helper = pane->hostProcessId();
    delete pane;
    QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), 20000);
}

void TstPageView::keysStayWithTheWindow()
{
    // The window's keyboard control works with the pointer resting on the
    // page, and after a click in it.
    QWidget window;
    window.resize(353, 283);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(16, 16, 200, 24);
    auto *pane = new LazyPageView(&window);
    pane->setGeometry(16, 96, 321, 171);
    pane->Navigate(pageUrl());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(*pane), 30000);
    const QString id = QString::number(window.winId());
    QVERIFY(g_desktop->xdotool({"windowfocus", "--sync", id}).ok());
    edit->setFocus();
    const QPoint onPage = pane->mapToGlobal(pane->rect().center());
    const QString x = QString::number(onPage.x()), y = QString::number(onPage.y());

    QVERIFY(g_desktop->xdotool({"mousemove", "--sync", x, y, "key", "a"}).ok());
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("a"), 10000);
    QVERIFY(g_desktop->xdotool({"click", "1", "key", "b"}).ok());
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("ab"), 10000);
}

void TstPageView::replacesDeadRenderer()
{
    const int before = m_server->requestsFor(QStringLiteral("/guide.html"));
    LazyPageView pane;
    pane.resize(320, 170);
    pane.Navigate(pageUrl());
    pane.show();
    QVERIFY(pane.isLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!rendererPids().isEmpty(), 10000);
    const qint64 helper = pane.hostProcessId();

    for (const int pid : rendererPids())
        ::kill(pid, SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(pane.showsNote(), 10000);
    // The note, not a dead page, is what the user sees.
    QTRY_VERIFY_WITH_TIMEOUT(showsPaneItself(pane), 10000);

    pane.Navigate(pageUrl());
    QVERIFY(!pane.showsNote());
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 2);
    QCOMPARE(pane.hostProcessId(), helper); // the helper itself lived on
}

void TstPageView::replacesKilledHelper()
{
    const int before = m_server->requestsFor(QStringLiteral("/guide.html"));
    LazyPageView pane;
    pane.resize(320, 170);
    pane.Navigate(pageUrl());
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
    const qint64 helper = pane.hostProcessId();
    QVERIFY(helper != 0);

    ::kill(pid_t(helper), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(pane.showsNote(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(showsPaneItself(pane), 10000);
    QCOMPARE(pane.hostProcessId(), 0);

    // Refresh after the loss navigates anew, in a new helper.
    pane.Refresh();
    QVERIFY(!pane.showsNote());
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 2);
    QVERIFY(pane.hostProcessId() != 0);
    QVERIFY(pane.hostProcessId() != helper);
}

void TstPageView::releasesPageWhenHiddenAWhile()
{
    const int before = m_server->requestsFor(QStringLiteral("/guide.html"));
    LazyPageView pane;
    pane.setReleaseDelay(300);
    pane.resize(320, 170);
    pane.Navigate(pageUrl());
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 1);
    const qint64 helper = pane.hostProcessId();

    // Shown again before the delay: the same page, not loaded again.
    pane.hide();
    pane.show();
    QTest::qWait(600);
    QVERIFY(pane.isLoaded());
    QCOMPARE(pane.hostProcessId(), helper);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 1);

    // Hidden past the delay: the helper goes, with the engine's processes.
    pane.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.isLoaded(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rendererPids().isEmpty(), 20000);

    // The next show starts a new helper at once and loads the page anew.
    pane.show();
    QVERIFY(pane.isLoaded());
    QVERIFY(pane.hostProcessId() != 0);
    QVERIFY(pane.hostProcessId() != helper);
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/guide.html")), before + 2);
}

int main(int argc, char **argv)
{
    testsupport::XvfbDesktop desktop;
    if (!desktop.isRunning()) {
        qWarning("no private X display: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    g_desktop = &desktop;
    // As the program starts: no OpenGL, the attribute the engine wants.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstPageView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageview.moc"
