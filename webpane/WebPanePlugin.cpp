// The guide page pane's real view: a QWebEngineView that is also a PageView.
#include "platform/page/PageView.h"

#include <QAuthenticator>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QObject>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace {

// The page sits inside the player's window, so whatever it raised would look
// like the player asking: it shows nothing beside itself. Its scripts get no
// dialog (an alert is passed over, a confirm answered no, a prompt
// cancelled), it opens no window and chooses no file, and every permission
// it asks for (the place, notifications, microphone, camera, screen) is
// refused, as is a server's question for a password.
class GuidePage final : public QWebEnginePage {
public:
    explicit GuidePage(QObject *parent) : QWebEnginePage(parent)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        // A server's question for a name and password is refused. Left
        // unanswered, the engine answers it with an empty name and password,
        // and asks again at once when the server refuses those: a request
        // after request, without end.
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl &, QAuthenticator *authenticator) { *authenticator = QAuthenticator(); });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl &, QAuthenticator *authenticator, const QString &) { *authenticator = QAuthenticator(); });
    }

protected:
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        // The engine asks here too, in its own words, whether a page that
        // wants to be asked before it is left may be left: it may, or the
        // page could hold the pane against the player's own navigation.
        return message == QCoreApplication::translate(
                   "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
};

class WebPane final : public QWebEngineView, public PageView {
public:
    WebPane(QWidget *parent, PageViewEvents events) : QWebEngineView(parent)
    {
        setPage(new GuidePage(this));
        setContextMenuPolicy(Qt::NoContextMenu);
        // A renderer that crashed or was killed leaves the view dead until
        // the next load, which starts a new one.
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [engineLost = events.engineLost](QWebEnginePage::RenderProcessTerminationStatus status) {
                    if (status != QWebEnginePage::NormalTerminationStatus && engineLost)
                        engineLost();
                });
        if (events.shown)
            connect(this, &QWebEngineView::urlChanged, this,
                    [shown = events.shown](const QUrl &url) { shown(url.toString()); });
    }
    void Navigate(const QString &url) override { load(QUrl::fromUserInput(url)); }
    void Refresh() override { reload(); }

protected:
    // The view opens a dialog of its own for a colour field, with no hook to
    // refuse it by. Any dialog the view makes is its child: it is answered
    // no before it reaches the screen.
    void childEvent(QChildEvent *event) override
    {
        QWebEngineView::childEvent(event);
        if (event->added() && event->child()->isWidgetType())
            event->child()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = event->type() == QEvent::Show ? qobject_cast<QDialog *>(watched) : nullptr;
        if (dialog && dialog->isWindow()) {
            dialog->setAttribute(Qt::WA_DontShowOnScreen);
            // After the show: a dialog run in a loop of its own waits for it.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return QWebEngineView::eventFilter(watched, event);
    }
};

} // namespace

class WebPanePlugin final : public QObject, public PageViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LumoPageViewFactory_iid)
    Q_INTERFACES(PageViewFactory)
public:
    QWidget *createPageView(QWidget *parent, PageViewEvents events) override
    {
        // The program made no OpenGL context at start (it would cost a tray
        // program tens of megabytes for nothing), so the page is composed in
        // software: a small guide page needs no GPU.
        static const bool softwareOnce = [] {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
            if (!flags.contains("--disable-gpu"))
                qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --disable-gpu");
            // The desktop's own choosers (through its platform theme) would
            // open outside the view's reach; the page gets none (see WebPane).
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
            return true;
        }();
        Q_UNUSED(softwareOnce);
        return new WebPane(parent, std::move(events));
    }
};

#include "WebPanePlugin.moc"
