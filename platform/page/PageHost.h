#pragma once
// The guide page in a helper process of its own (lumoplayer-page), its window
// placed inside the main window. A web engine, once loaded, stays in its
// process for good; in a helper it goes when the helper ends, so the player
// returns to its tray footprint when the page is let go.
//
// The helper is the player's child and talks only to it, over its standard
// input and output: one command or event per line, its argument
// percent-encoded so that no address can break the line. It ends with the
// player, however the player ends: at the end of its input, and at once when
// the player dies (the system's parent-death signal).
#include "platform/page/PageView.h"

#include <QObject>
#include <QRect>
#include <QString>

class QProcess;

namespace pagehost {
// Player to helper.
inline constexpr char Navigate[] = "navigate"; // <address>
inline constexpr char Refresh[] = "refresh";
inline constexpr char Geometry[] = "geometry"; // <x>,<y>,<width>,<height> in the parent window
// Helper to player.
inline constexpr char Ready[] = "ready"; // the view exists and is placed
inline constexpr char Lost[] = "lost";   // the page's renderer died; the next navigate starts one
inline constexpr char Shown[] = "shown"; // <address>: the page shows that address now
QString geometryText(const QRect &geometry);
QRect geometryFromText(const QString &text); // empty when malformed
// The helper's exit status when the engine cannot run in it: trying again is useless.
inline constexpr int ExitEngineUnavailable = 3;
} // namespace pagehost

// The player's side: starts the helper on the first Navigate, Refresh or
// place, and again after it died; ends it when destroyed (closing its input,
// which the helper takes as the word to quit).
class PageHost final : public QObject, public PageView {
    Q_OBJECT
public:
    // parentWindow: the native window the page is placed in; plugin: the page
    // view plugin the helper loads.
    PageHost(quintptr parentWindow, QString plugin, QObject *parent = nullptr);
    ~PageHost() override;

    void Navigate(const QString &url) override;
    void Refresh() override;
    void setGeometry(const QRect &geometry);
    void start();

    bool isRunning() const;
    bool isReady() const { return ready_; } // the helper's view exists and is placed
    qint64 processId() const;

    // Where the helper program is; the default is <program folder>/lumoplayer-page.
    static void setProgram(const QString &path);
    static QString program();

signals:
    void lost();        // the page went (renderer or helper died); the next Navigate brings it back
    void shown(const QString &address); // the page shows another address now
    void unavailable(); // the engine cannot run here: the pane should stop trying

private:
    void send(const QByteArray &command, const QByteArray &argument = {});
    void readEvents();
    void ended();

    quintptr parentWindow_;
    QString plugin_;
    QRect geometry_;
    QProcess *process_ = nullptr;
    bool ready_ = false;
};
