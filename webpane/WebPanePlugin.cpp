// The guide page pane's real view: a QWebEngineView that is also a PageView.
#include "PageView.h"

#include <QObject>
#include <QUrl>
#include <QWebEngineView>

namespace {

class WebPane final : public QWebEngineView, public PageView {
public:
    explicit WebPane(QWidget *parent) : QWebEngineView(parent)
    {
        setContextMenuPolicy(Qt::NoContextMenu);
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
    QWidget *createPageView(QWidget *parent) override { return new WebPane(parent); }
};

#include "WebPanePlugin.moc"
