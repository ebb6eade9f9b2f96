#pragma once
// The guide page pane as the main window holds it (WebBrowser1). The web
// engine is heavy, and the player lives hidden in the tray most of its life,
// so the real view lives in a plugin that is loaded the first time the pane
// is shown, and is let go again when the window has stayed hidden for a while.
#include "platform/page/PageView.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

class PageHost;

// The pane as the main window holds it: a blank placeholder until it is first
// shown, then the page. On X11 the page lives in a helper process placed in
// the pane (PageHost), so that the engine leaves the player's memory with it;
// where foreign windows cannot be placed in ours (Wayland, offscreen) the
// plugin's view is loaded into this process instead. A Navigate made earlier
// is honoured then.
// Where the engine cannot run (pageEngineUnavailableReason(), or the plugin does not load, or the
// page's renderer died) the pane shows a short note instead and the rest of
// the program goes on; the next Navigate tries the page again.
class LazyPageView final : public QWidget, public PageView {
    Q_OBJECT
public:
    explicit LazyPageView(QWidget *parent = nullptr);
    void Navigate(const QString &url) override;
    void Refresh() override;

    bool isLoaded() const { return view_ != nullptr; }
    // The helper process showing the page, 0 when there is none.
    qint64 hostProcessId() const;
    bool showsNote() const;
    // The address the pane loads when its view comes (back): the last one
    // asked for, or after a release the page it showed then.
    QString pendingUrl() const { return pending_; }
    // Where the plugin is looked for; the default is <program folder>/plugins.
    static void setPluginPath(const QString &path);
    // How long the pane stays hidden before its view is let go (the engine's
    // renderer and the page's memory with it); the next show loads it anew.
    void setReleaseDelay(int ms) { releaseTimer_.setInterval(ms); }
    static constexpr int DefaultReleaseDelayMs = 30000;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void load();
    void loadInProcess(const QString &plugin);
    void loadHost(const QString &plugin);
    void placeHost();
    void release();
    void showNote();
    void engineLost();
    QString lastAddress() const;

    QWidget *widget_ = nullptr; // the view in this process, or
    PageHost *host_ = nullptr;  // the helper process showing it
    PageView *view_ = nullptr;  // whichever of the two
    QLabel *note_ = nullptr;
    QString pending_;
    QString shown_; // the address the view last said it shows
    bool navigated_ = false;
    bool pluginFailed_ = false; // the engine cannot run here: never try again
    bool lost_ = false;         // the renderer died: the next Navigate reloads
    QTimer releaseTimer_;
};
