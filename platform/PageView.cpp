/*
 * Shows the guide page only while it is wanted. The first show runs load, which checks that the
 * engine can run, then takes one of two routes: under X11 a PageHost in another process, elsewhere
 * a widget created in this one. Both end up behind view_, so Navigate and Refresh need not tell
 * them apart. Hiding starts a timer that releases the view, and the next show loads it again and
 * replays the address in pending_. Failures show a note instead: after a lost engine a new
 * navigation recovers, after a failed load nothing is tried again.
 */
#include "platform/PageView.h"
#include "platform/PageHost.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QResizeEvent>

#include <algorithm>

#include <unistd.h>

namespace {
QString &pluginPath()
{
    static QString path;
    return path;
}

// Where the engine looks for its helper program, in its own order.
QStringList helperCandidates()
{
    // A path set here replaces the usual places; they are not tried as well.
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    const QString name = QStringLiteral("/QtWebEngineProcess");
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + name,
            QCoreApplication::applicationDirPath() + name};
}
} // namespace

// An empty result means that no obstacle was found; otherwise the text goes into the warning that
// load prints.
QString pageEngineUnavailableReason()
{
    // The engine refuses to run as root unless its sandbox was turned off by
    // whoever started the program; the program never turns it off itself.
    const bool sandboxOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")
        || QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
    if ((getuid() == 0 || geteuid() == 0) && !sandboxOff)
        return QStringLiteral("running as root with the web engine's sandbox on");
    const QStringList helpers = helperCandidates();
    if (std::none_of(helpers.begin(), helpers.end(), [](const QString &path) { return QFileInfo::exists(path); }))
        return QStringLiteral("no web engine helper at ") + helpers.join(QStringLiteral(", "));
    return {};
}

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
    // Remembered even without a view, because loadHost and loadInProcess replay the last address
    // once they have one.
    pending_ = url;
    navigated_ = true;
    if (!view_)
        return;
    // note_ exists whenever lost_ is set, since engineLost creates it through showNote.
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
        Navigate(pending_);
    else if (view_)
        view_->Refresh();
}

void LazyPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    releaseTimer_.stop();
    // A lost engine keeps its view_, so showing the pane again does not load a second one.
    if (!view_ && !pluginFailed_)
        load();
}

void LazyPageView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A pane shown again before the timer fires keeps its page; showEvent stops the countdown.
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
    // The host is placed in the top-level window's coordinates, not the pane's: a 300x200 pane at
    // (10,40) in the window gives the rectangle (10,40,300,200). That is why moves matter here as
    // well as resizes.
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
        plugin = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/liblumo_webpane.so");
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
    connect(host_, &PageHost::unavailable, this, [this] {
        // Set before anything else, so that no later show starts another host.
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
    // The loader going out of scope does not unload the plugin; its code stays for the widget made
    // here.
    QPluginLoader loader(plugin);
    auto *factory = qobject_cast<PageViewFactory *>(loader.instance());
    if (factory)
        widget_ = factory->createPageView(this, [this] { engineLost(); });
    view_ = dynamic_cast<PageView *>(widget_);
    // One test covers a plugin that did not load, a factory that made nothing and a widget that is
    // no PageView.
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
    // process) ends with it, and the next show navigates anew. The helper may
    // be the one reporting, so it goes once it has finished.
    delete widget_;
    widget_ = nullptr;
    if (host_) {
        // Deletion waits for the event loop, so the old host is cut off first; a late signal from
        // it could otherwise mark a newly loaded view as lost.
        host_->disconnect(this);
        host_->deleteLater();
    }
    host_ = nullptr;
    view_ = nullptr;
    lost_ = false;
}

void LazyPageView::engineLost()
{
    // view_ stays set, which lets Navigate and Refresh start the page again.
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
    // A widget created after the note would otherwise be stacked above it.
    note_->raise();
}
