// The guide page pane's real view: a QWebEngineView that is also a PageView.
#include "platform/PageView.h"

#include <QObject>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace {

class WebPane final : public QWebEngineView, public PageView {
public:
    WebPane(QWidget *parent, std::function<void()> engineLost) : QWebEngineView(parent)
    {
        setContextMenuPolicy(Qt::NoContextMenu);
        // A renderer that crashed or was killed leaves the view dead until
        // the next load, which starts a new one.
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [engineLost](QWebEnginePage::RenderProcessTerminationStatus status) {
                    if (status != QWebEnginePage::NormalTerminationStatus)
                        engineLost();
                });
    }
    void Navigate(const QString &url) override { load(QUrl::fromUserInput(url)); }
    void Refresh() override { reload(); }
};

} // namespace

class WebPanePlugin final : public QObject, public PageViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LumoPageViewFactory_iid)
    Q_INTERFACES(PageViewFactory)
public:
    QWidget *createPageView(QWidget *parent, std::function<void()> engineLost) override
    {
        // The program made no OpenGL context at start (it would cost a tray
        // program tens of megabytes for nothing), so the page is composed in
        // software: a small guide page needs no GPU.
        static const bool softwareOnce = [] {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
            if (!flags.contains("--disable-gpu"))
                qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --disable-gpu");
            return true;
        }();
        Q_UNUSED(softwareOnce);
        return new WebPane(parent, std::move(engineLost));
    }
};

#include "WebPanePlugin.moc"
