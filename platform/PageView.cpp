#include "PageView.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QResizeEvent>

namespace {
QString &pluginPath()
{
    static QString path;
    return path;
}
} // namespace

LazyPageView::LazyPageView(QWidget *parent) : QWidget(parent) {}

void LazyPageView::setPluginPath(const QString &path) { pluginPath() = path; }

void LazyPageView::Navigate(const QString &url)
{
    pending_ = url;
    navigated_ = true;
    if (view_)
        view_->Navigate(url);
}

void LazyPageView::Refresh()
{
    if (view_)
        view_->Refresh();
}

void LazyPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!triedLoading_)
        load();
}

void LazyPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (widget_)
        widget_->setGeometry(rect());
}

void LazyPageView::load()
{
    triedLoading_ = true;
    QString file = pluginPath();
    if (file.isEmpty())
        file = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/liblumo_webpane.so");
    QPluginLoader loader(file);
    auto *factory = qobject_cast<PageViewFactory *>(loader.instance());
    if (!factory)
        return; // no web engine here: the pane stays blank
    widget_ = factory->createPageView(this);
    view_ = dynamic_cast<PageView *>(widget_);
    if (!view_) {
        delete widget_;
        widget_ = nullptr;
        return;
    }
    widget_->setGeometry(rect());
    widget_->show();
    if (navigated_)
        view_->Navigate(pending_);
}
