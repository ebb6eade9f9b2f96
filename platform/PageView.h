#pragma once
// The guide page pane (WebBrowser1). The web engine is heavy, and the player
// lives hidden in the tray most of its life, so the real view lives in a plugin
// that is loaded the first time the pane is shown.
#include <QString>
#include <QWidget>
#include <QtPlugin>

class PageView {
public:
    virtual ~PageView() = default;
    virtual void Navigate(const QString &url) = 0;
    virtual void Refresh() = 0;
};

// What the web pane plugin offers: a view widget that is also a PageView.
class PageViewFactory {
public:
    virtual ~PageViewFactory() = default;
    virtual QWidget *createPageView(QWidget *parent) = 0;
};
#define LumoPageViewFactory_iid "org.lumo.player.PageViewFactory/1.0"
Q_DECLARE_INTERFACE(PageViewFactory, LumoPageViewFactory_iid)

// The pane as the main window holds it: a blank placeholder until it is first
// shown, then the plugin's view. A Navigate made earlier is honoured then.
class LazyPageView final : public QWidget, public PageView {
    Q_OBJECT
public:
    explicit LazyPageView(QWidget *parent = nullptr);
    void Navigate(const QString &url) override;
    void Refresh() override;

    bool isLoaded() const { return view_ != nullptr; }
    QString pendingUrl() const { return pending_; }
    // Where the plugin is looked for; the default is <program folder>/plugins.
    static void setPluginPath(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();

    QWidget *widget_ = nullptr;
    PageView *view_ = nullptr;
    QString pending_;
    bool navigated_ = false;
    bool triedLoading_ = false;
};
