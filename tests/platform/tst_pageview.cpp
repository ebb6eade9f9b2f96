// The guide page pane with the real helper program and web engine plugin on a
// private X display: the page shows inside the pane while the engine stays out
// of this process; where the engine cannot start the pane shows a note and the
// program goes on; a renderer or a helper that dies is replaced by the next
// navigation; a pane hidden for a while ends its helper and loads the page
// it showed anew when shown again, the one a link led to included; and a page opens no window of the program: no
// dialog, no new window, no download, no chooser, no permission question.
#include "platform/page/PageHost.h"
#include "platform/page/LazyPageView.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QScopeGuard>
#include <QProcess>
#include <QScreen>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>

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

// The page a link of the guide page leads to is green.
bool showsFollowedPage(const QWidget &pane)
{
    const QPoint global = pane.mapToGlobal(pane.rect().center());
    const QColor colour = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1)
                              .toImage().pixelColor(0, 0);
    return colour.green() > 160 && colour.red() < 60 && colour.blue() < 60; // #0c0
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

// The windows on the screen that are not inside another (the test's own, and
// whatever else any program shows), by id, with their names.
QMap<quint32, QString> topLevelWindows()
{
    QMap<quint32, QString> windows;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return windows;
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            continue;
        QString name;
        if (xcb_get_property_reply_t *property = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr)) {
            name = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(property)),
                                     xcb_get_property_value_length(property));
            std::free(property);
        }
        windows.insert(children[i], name);
    }
    std::free(tree);
    return windows;
}

// Windows shown since `before` was taken, by name.
QStringList newWindows(const QMap<quint32, QString> &before)
{
    QStringList names;
    const QMap<quint32, QString> now = topLevelWindows();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!before.contains(it.key()))
            names << QLatin1Char('"') + it.value() + QLatin1Char('"');
    }
    return names;
}

// A page of the dialog table: the whole pane is its target element (all but
// transparent, so that the page's colour tells when it is on the screen), and
// report(value) tells the server what the page's script saw.
QByteArray dialogPage(const QByteArray &id, const QByteArray &body, const QByteArray &script)
{
    return "<!doctype html><html><head><meta charset='utf-8'><style>"
           "html,body{margin:0;height:100%;background:#c00}"
           "#target{position:fixed;left:0;top:0;width:100%;height:100%;margin:0;box-sizing:border-box;opacity:0.02}"
           "</style><script>function report(v){fetch('/report/" + id
        + "?'+encodeURIComponent(String(v)),{cache:'no-store'});}</script></head><body>" + body + "<script>"
        + script + "</script></body></html>";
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
    void returnsToTheFollowedLinkAfterARelease();
    void pageOpensNoWindow_data();
    void pageOpensNoWindow();
    void cleanupTestCase();

private:
    QString pageUrl() const { return QStringLiteral("http://%1/guide.html").arg(m_server->host()); }
    QStringList reportsFor(const QByteArray &id) const;
    bool startTlsServer();
    StaticWebServer *m_server = nullptr;
    // The dialog table's pages and the pane that shows them, kept from row
    // to row while no row fails.
    QTemporaryDir m_pagesDir;
    LoopbackHttpServer m_pages;
    std::unique_ptr<QWidget> m_dialogWindow;
    LazyPageView *m_dialogPane = nullptr;
    // A server whose certificate nobody vouches for.
    QTemporaryDir m_tlsDir;
    QProcess m_tls;
    quint16 m_tlsPort = 0;
};

void TstPageView::initTestCase()
{
    LazyPageView::setPluginPath(QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so"));
    PageHost::setProgram(QStringLiteral(LUMO_TEST_PAGE_HOST));
    m_server = new StaticWebServer();
    QVERIFY(m_server->ok());
    QVERIFY(m_server->writeFile(QStringLiteral("guide.html"),
                                "<html><body style='background:#c00'>节目导视</body></html>"));
    // A guide page that is one big link, and the page it leads to.
    QVERIFY(m_server->writeFile(QStringLiteral("links.html"),
                                "<html><body style='margin:0;background:#c00'><a href='followed.html' "
                                "style='display:block;width:100vw;height:100vh'>节目单</a></body></html>"));
    QVERIFY(m_server->writeFile(QStringLiteral("followed.html"),
                                "<html><body style='background:#0c0'>本周节目</body></html>"));

    QVERIFY(m_pagesDir.isValid());
    QVERIFY2(m_pages.start(), qPrintable(m_pages.errorString()));
    m_pages.serveFolder(m_pagesDir.path());
    LoopbackHttpServer::Reply secret = LoopbackHttpServer::Reply::of(
        401, "<script>fetch('/report/authentication?refused',{cache:'no-store'})</script>");
    secret.extraHeaders = "Content-Type: text/html\r\nWWW-Authenticate: Basic realm=\"Lumo\"\r\n";
    m_pages.setReply("/private.html", secret);
    LoopbackHttpServer::Reply file = LoopbackHttpServer::Reply::of(200, "lumo");
    file.extraHeaders = "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"lumo.bin\"\r\n";
    m_pages.setReply("/download.bin", file);
}

void TstPageView::cleanupTestCase()
{
    const qint64 helper = m_dialogPane && m_dialogWindow ? m_dialogPane->hostProcessId() : 0;
    m_dialogWindow.reset();
    if (helper)
        QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), 20000);
    if (m_tls.state() != QProcess::NotRunning) {
        m_tls.kill();
        m_tls.waitForFinished(5000);
    }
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

void TstPageView::returnsToTheFollowedLinkAfterARelease()
{
    const QString links = QStringLiteral("http://%1/links.html").arg(m_server->host());
    const QString followed = QStringLiteral("http://%1/followed.html").arg(m_server->host());
    LazyPageView pane;
    pane.setReleaseDelay(300);
    pane.resize(320, 170);
    pane.Navigate(links);
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);

    // The user follows the link; a click may go astray on a loaded machine,
    // so a person would click again.
    const QPoint centre = pane.mapToGlobal(pane.rect().center());
    for (int attempt = 0; attempt < 3 && !showsFollowedPage(pane); ++attempt) {
        QVERIFY(g_desktop->xdotool({"mousemove", "--sync", "0", "0", "mousemove", "--sync",
                                    QString::number(centre.x()), QString::number(centre.y()), "click", "1"})
                    .ok());
        for (QDeadlineTimer wait(5000); !wait.hasExpired() && !showsFollowedPage(pane);)
            QTest::qWait(50);
    }
    QVERIFY(showsFollowedPage(pane));
    const int linksLoaded = m_server->requestsFor(QStringLiteral("/links.html"));
    const int followedLoaded = m_server->requestsFor(QStringLiteral("/followed.html"));

    // Hidden past the delay: the helper goes, and the pane keeps where the user was.
    const qint64 helper = pane.hostProcessId();
    pane.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.isLoaded(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), 20000);
    QCOMPARE(pane.pendingUrl(), followed);

    // Shown again: the page the user had followed the link to, not the guide page.
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(showsFollowedPage(pane), 30000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/followed.html")), followedLoaded + 1);
    QCOMPARE(m_server->requestsFor(QStringLiteral("/links.html")), linksLoaded);

    // A navigation of the program's own while released wins over the page it showed.
    pane.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.isLoaded(), 5000);
    pane.Navigate(pageUrl());
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(showsPage(pane), 30000);
}

QStringList TstPageView::reportsFor(const QByteArray &id) const
{
    QStringList values;
    const QByteArray prefix = "/report/" + id + "?";
    for (const LoopbackHttpServer::Request &request : m_pages.requests()) {
        if (request.path.startsWith(prefix))
            values << QUrl::fromPercentEncoding(request.path.mid(prefix.size()));
    }
    return values;
}

bool TstPageView::startTlsServer()
{
    if (m_tls.state() == QProcess::Running)
        return true;
    QProcess make;
    make.setWorkingDirectory(m_tlsDir.path());
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("openssl"),
               {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1"});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) {
        qWarning("openssl: %s", make.readAll().constData());
        return false;
    }
    QFile page(m_tlsDir.filePath(QStringLiteral("page.html")));
    if (!page.open(QIODevice::WriteOnly))
        return false;
    page.write(QStringLiteral("<script>fetch('http://127.0.0.1:%1/report/certificate?accepted')</script>")
                   .arg(m_pages.port()).toUtf8());
    page.close();
    m_tlsPort = testsupport::freeLoopbackPort();
    m_tls.setWorkingDirectory(m_tlsDir.path());
    m_tls.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tls.start(QStringLiteral("openssl"), {"s_server", "-quiet", "-WWW", "-accept",
                                            QStringLiteral("127.0.0.1:%1").arg(m_tlsPort), "-cert", "cert.pem",
                                            "-key", "key.pem"});
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && m_tls.state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), m_tlsPort);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TstPageView::pageOpensNoWindow_data()
{
    // id (its page and its reports), the page's body and script, whether a
    // click on the page (a person's gesture, which some requests need) comes
    // after the page reports "ready", whether the player then navigates away,
    // and what the page's script saw last.
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QString>("saw");
    const QByteArray onClick = "target.addEventListener('click',function(){report('clicked')});report('ready');";
    const QByteArray denied = ".then(function(){report('granted')},function(e){report(e.name)});";

    // Dialogs styled as the player's own, a password question among them.
    QTest::newRow("alert") << QByteArray("alert") << QByteArray()
                           << QByteArray("alert('Lumo电台播放器：请重新登录');report('returned');") << false << false
                           << "returned";
    QTest::newRow("confirm") << QByteArray("confirm") << QByteArray()
                             << QByteArray("report(confirm('Lumo电台播放器：继续播放吗？'));") << false << false
                             << "false";
    QTest::newRow("prompt") << QByteArray("prompt") << QByteArray()
                            << QByteArray("report(prompt('Lumo电台播放器：请输入密码',''));") << false << false << "null";
    // The engine's own question, which must not keep the player's next
    // address out either.
    QTest::newRow("question before the page is left")
        << QByteArray("leave") << QByteArray("<div id=target></div>")
        << QByteArray("onbeforeunload=function(e){e.preventDefault();e.returnValue='离开吗？';return '离开吗？';};")
               + onClick
        << true << true << "left";
    QTest::newRow("window.open") << QByteArray("open") << QByteArray()
                                 << QByteArray("window.open('/opened.html');report('asked');") << false << false
                                 << "asked";
    QTest::newRow("window.open on a click")
        << QByteArray("openclick") << QByteArray("<button id=target>打开</button>")
        << QByteArray("target.onclick=function(){window.open('/opened.html','_blank','width=400');report('asked')};"
                      "report('ready');")
        << true << false << "asked";
    QTest::newRow("link to a new window")
        << QByteArray("blank") << QByteArray("<a id=target href='/opened.html' target='_blank'>新窗口</a>") << onClick
        << true << false << "clicked";
    QTest::newRow("download") << QByteArray("download") << QByteArray()
                              << QByteArray("location.href='/download.bin';report('asked');") << false << false
                              << "asked";
    QTest::newRow("download link")
        << QByteArray("downloadlink") << QByteArray("<a id=target href='/download.bin' download>下载</a>") << onClick
        << true << false << "clicked";
    QTest::newRow("geolocation")
        << QByteArray("geolocation") << QByteArray()
        << QByteArray("navigator.geolocation.getCurrentPosition(function(){report('granted')},"
                      "function(e){report('refused '+e.code)});")
        << false << false << "refused 1";
    QTest::newRow("notifications") << QByteArray("notifications") << QByteArray()
                                   << QByteArray("Notification.requestPermission().then(report);") << false << false
                                   << "denied";
    QTest::newRow("microphone") << QByteArray("microphone") << QByteArray()
                                << "navigator.mediaDevices.getUserMedia({audio:true})" + denied << false << false
                                << "NotAllowedError";
    QTest::newRow("camera") << QByteArray("camera") << QByteArray()
                            << "navigator.mediaDevices.getUserMedia({video:true})" + denied << false << false
                            << "NotAllowedError";
    QTest::newRow("screen")
        << QByteArray("screen") << QByteArray("<div id=target></div>")
        << "target.onclick=function(){navigator.mediaDevices.getDisplayMedia({video:true})" + denied
               + "};report('ready');"
        << true << false << "NotAllowedError";
    QTest::newRow("file chooser") << QByteArray("file") << QByteArray("<input id=target type=file>")
                                  << "target.onchange=function(){report('chosen')};" + onClick << true << false
                                  << "clicked";
    QTest::newRow("colour chooser") << QByteArray("colour") << QByteArray("<input id=target type=color>")
                                    << "target.onchange=function(){report('chosen')};" + onClick << true << false
                                    << "clicked";
    // The server's answer to a refused password is what the page then shows.
    QTest::newRow("HTTP authentication") << QByteArray("authentication") << QByteArray()
                                         << QByteArray("location.href='/private.html';") << false << false
                                         << "refused";
    QTest::newRow("certificate error")
        << QByteArray("certificate") << QByteArray()
        << QByteArray("var f=document.createElement('iframe');f.onload=function(){report('loaded')};"
                      "f.src='https://127.0.0.1:TLSPORT/page.html';document.body.appendChild(f);")
        << false << false << "loaded";
    QTest::newRow("print") << QByteArray("print") << QByteArray() << QByteArray("print();report('returned');")
                           << false << false << "returned";
}

void TstPageView::pageOpensNoWindow()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, script);
    QFETCH(bool, click);
    QFETCH(bool, leave);
    QFETCH(QString, saw);
    if (script.contains("TLSPORT")) {
        QVERIFY2(startTlsServer(), "the TLS server did not start");
        script.replace("TLSPORT", QByteArray::number(m_tlsPort));
    }
    QFile page(m_pagesDir.filePath(QString::fromLatin1(id + ".html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(dialogPage(id, body, script));
    page.close();
    QFile left(m_pagesDir.filePath(QString::fromLatin1(id + "-left.html")));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.write(dialogPage(id, {}, "report('left');"));
    left.close();

    // One pane for the whole table; a row that fails takes it with it, so
    // that what it left on the screen does not count against the next.
    if (!m_dialogWindow) {
        m_dialogWindow = std::make_unique<QWidget>();
        m_dialogWindow->setWindowTitle(QStringLiteral("pane"));
        m_dialogWindow->resize(353, 283);
        m_dialogPane = new LazyPageView(m_dialogWindow.get());
        m_dialogPane->setGeometry(16, 96, 321, 171);
        m_dialogWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialogWindow.get()));
    }
    auto dropPane = qScopeGuard([this] { m_dialogWindow.reset(); });
    const QMap<quint32, QString> before = topLevelWindows();
    const qsizetype reportsBefore = reportsFor(id).size();
    const qsizetype requestsBefore = m_pages.requests().size();
    const auto reported = [&](const QString &value) { return reportsFor(id).mid(reportsBefore).contains(value); };
    // Waits until the page reports `value`, or a window shows.
    const auto waitFor = [&](const QString &value) {
        const QDeadlineTimer deadline(30000);
        while (!reported(value) && newWindows(before).isEmpty() && !deadline.hasExpired())
            QTest::qWait(50);
    };

    m_dialogPane->Navigate(m_pages.url(QString::fromLatin1("/" + id + ".html")));
    if (click) {
        waitFor(QStringLiteral("ready"));
        QVERIFY2(reported(QStringLiteral("ready")), qPrintable(newWindows(before).join(u' ')));
        // The engine takes no input before the page is on the screen; and a
        // click may still go astray on a loaded machine, so a person would
        // click again.
        QTRY_VERIFY_WITH_TIMEOUT(showsPage(*m_dialogPane), 30000);
        const QString clicked = leave ? QStringLiteral("clicked") : saw;
        const QPoint centre = m_dialogPane->mapToGlobal(m_dialogPane->rect().center());
        for (int attempt = 0; attempt < 3 && !reported(clicked) && newWindows(before).isEmpty(); ++attempt) {
            // From elsewhere: a move to where the pointer already is never ends.
            QVERIFY(g_desktop->xdotool({"mousemove", "--sync", "0", "0", "mousemove", "--sync",
                                        QString::number(centre.x()), QString::number(centre.y()), "click", "1"})
                        .ok());
            for (QDeadlineTimer wait(3000); !wait.hasExpired() && !reported(clicked) && newWindows(before).isEmpty();)
                QTest::qWait(50);
        }
    }
    if (leave) {
        QVERIFY2(reported(QStringLiteral("clicked")), qPrintable(newWindows(before).join(u' ')));
        m_dialogPane->Navigate(m_pages.url(QString::fromLatin1("/" + id + "-left.html")));
    }
    waitFor(saw);
    // Whatever the page asked for has been asked by now; a window it brought
    // would show within moments.
    for (QDeadlineTimer settle(1000); !settle.hasExpired() && newWindows(before).isEmpty();)
        QTest::qWait(50);

    const QStringList shown = newWindows(before);
    if (!shown.isEmpty())
        qInfo("%s: the page showed %s", id.constData(), qPrintable(shown.join(u' ')));
    QVERIFY2(shown.isEmpty(), qPrintable(QStringLiteral("windows shown: ") + shown.join(u' ')));
    QVERIFY2(reported(saw), qPrintable(QStringLiteral("the page saw: ") + reportsFor(id).mid(reportsBefore).join(u' ')));
    // Nothing was fetched for a new window, sent with a password, or saved.
    QCOMPARE(m_pages.requestCount("/opened.html"), 0);
    for (const LoopbackHttpServer::Request &request : m_pages.requests().mid(requestsBefore))
        QVERIFY2(!request.headers.contains("authorization"), request.path + ": " + request.headers.value("authorization"));
    QVERIFY(!reportsFor("certificate").contains(QStringLiteral("accepted")));
    QDirIterator saved(QDir::homePath(), {QStringLiteral("lumo*")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!saved.hasNext(), qPrintable(saved.hasNext() ? saved.next() : QString()));
    dropPane.dismiss();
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
    // A home of its own: whatever a page might save lands there, where the
    // test looks for it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    // A microphone and a camera to ask for: the machine may have neither.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --use-fake-device-for-media-stream");
    // As the program starts: no OpenGL, the attribute the engine wants.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstPageView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageview.moc"
