#pragma once
// The guide page pane (WebBrowser1) as the program sees it: a view that
// navigates and refreshes, made by the web engine's plugin, and whether the
// engine can run in this process at all. LazyPageView is the pane the main
// window holds.
#include <QString>
#include <QWidget>
#include <QtPlugin>

#include <functional>

class PageView {
public:
    virtual ~PageView() = default;
    virtual void Navigate(const QString &url) = 0;
    virtual void Refresh() = 0;
};

// What a view tells about its page as it goes.
struct PageViewEvents {
    // The page's renderer has gone (crashed or killed); the view shows
    // nothing until it is navigated again.
    std::function<void()> engineLost;
    // The view shows another address now: one it was navigated to, a
    // redirect, or a link the user followed.
    std::function<void(const QString &address)> shown;
};

// What the web pane plugin offers: a view widget that is also a PageView.
class PageViewFactory {
public:
    virtual ~PageViewFactory() = default;
    virtual QWidget *createPageView(QWidget *parent, PageViewEvents events) = 0;
};
#define LumoPageViewFactory_iid "org.lumo.player.PageViewFactory/1.2"
Q_DECLARE_INTERFACE(PageViewFactory, LumoPageViewFactory_iid)

// Why the web engine cannot be started in this process; empty when it can.
// The engine ends the whole process when it is started as root with its
// sandbox on, or when its helper program is missing: the pane must never try.
QString pageEngineUnavailableReason();
