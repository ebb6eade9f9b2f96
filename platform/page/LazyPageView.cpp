#include "platform/page/LazyPageView.h"

#include "platform/base/ProgramFiles.h"
#include "platform/base/ServerAddress.h"
#include "platform/page/PageHost.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPluginLoader>
#include <QResizeEvent>

#include <algorithm>

namespace {
QString &pluginPath()
{
    static QString path;
    return path;
}

} // namespace

LazyPageView::LazyPageView(QWidget *parent) : QWidget(parent)
{
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(DefaultReleaseDelayMs);
    connect(&releaseTimer_, &QTimer::timeout, this, &LazyPageView::release);
}

void LazyPageView::setPluginPath(const QString &path) { pluginPath() = path; }

qint64 LazyPageView::hostProcessId() const
{
    return host_ ? host_->processId() : 0;
}

bool LazyPageView::showsNote() const
{
    return note_ && !note_->isHidden();
}

void LazyPageView::Navigate(const QString &url)
{
    pending_ = url;
    navigated_ = true;
    shown_.clear();
    if (!view_)
        return;
    if (lost_) {
        // The renderer (or the helper) died: navigating starts a new one.
        lost_ = false;
        note_->hide();
        if (widget_)
            widget_->show();
    }
    view_->Navigate(url);
}

void LazyPageView::Refresh()
{
    if (view_ && lost_)
        Navigate(lastAddress());
    else if (view_)
        view_->Refresh();
}

void LazyPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    releaseTimer_.stop();
    if (!view_ && !pluginFailed_)
        load();
}

void LazyPageView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (view_)
        releaseTimer_.start();
}

void LazyPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (widget_)
        widget_->setGeometry(rect());
    if (note_)
        note_->setGeometry(rect());
    placeHost();
}

void LazyPageView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeHost();
}

void LazyPageView::placeHost()
{
    if (host_)
        host_->setGeometry(QRect(mapTo(window(), QPoint(0, 0)), size()));
}

void LazyPageView::load()
{
    const QString unavailable = pageEngineUnavailableReason();
    if (!unavailable.isEmpty()) {
        qWarning("guide page not shown: %s", qPrintable(unavailable));
        pluginFailed_ = true;
        showNote();
        return;
    }
    QString plugin = pluginPath();
    if (plugin.isEmpty())
        plugin = BesideProgram(QStringLiteral("plugins/liblumo_webpane.so"));
    // Only X11 lets another process's window be placed inside ours.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        loadHost(plugin);
    else
        loadInProcess(plugin);
}

void LazyPageView::loadHost(const QString &plugin)
{
    host_ = new PageHost(window()->winId(), plugin, this);
    view_ = host_;
    connect(host_, &PageHost::lost, this, &LazyPageView::engineLost);
    connect(host_, &PageHost::shown, this, [this](const QString &address) { shown_ = address; });
    connect(host_, &PageHost::unavailable, this, [this] {
        pluginFailed_ = true;
        release();
        showNote();
    });
    lost_ = false;
    if (note_)
        note_->hide();
    placeHost();
    host_->start();
    if (navigated_)
        host_->Navigate(pending_);
}

void LazyPageView::loadInProcess(const QString &plugin)
{
    QPluginLoader loader(plugin);
    auto *factory = qobject_cast<PageViewFactory *>(loader.instance());
    if (factory)
        widget_ = factory->createPageView(this, {[this] { engineLost(); },
                                                 [this](const QString &address) { shown_ = address; }});
    view_ = dynamic_cast<PageView *>(widget_);
    if (!view_) {
        delete widget_;
        widget_ = nullptr;
        pluginFailed_ = true;
        showNote();
        return;
    }
    lost_ = false;
    if (note_)
        note_->hide();
    widget_->setGeometry(rect());
    widget_->show();
    if (navigated_)
        view_->Navigate(pending_);
}

void LazyPageView::release()
{
    // The hidden window keeps no page: the renderer (or the whole helper
    // process) ends with it, and the next show brings back the page it
    // showed, wherever the user had followed a link to. The helper may be
    // the one reporting, so it goes once it has finished.
    if (navigated_)
        pending_ = lastAddress();
    shown_.clear();
    delete widget_;
    widget_ = nullptr;
    if (host_) {
        host_->disconnect(this);
        host_->deleteLater();
    }
    host_ = nullptr;
    view_ = nullptr;
    lost_ = false;
}

QString LazyPageView::lastAddress() const
{
    // The page's own address goes through the same check as the station's:
    // an error page or anything but a web address leaves the one asked for.
    const QString shown = ServerAddress(shown_, ServerAddressUse::WebPage);
    return shown.isEmpty() ? pending_ : shown;
}

void LazyPageView::engineLost()
{
    lost_ = true;
    if (widget_)
        widget_->hide();
    showNote();
}

void LazyPageView::showNote()
{
    if (!note_) {
        note_ = new QLabel(QStringLiteral("网页暂时无法显示"), this);
        note_->setObjectName(QStringLiteral("pageNote"));
        note_->setAlignment(Qt::AlignCenter);
        note_->setGeometry(rect());
    }
    note_->show();
    note_->raise();
}
