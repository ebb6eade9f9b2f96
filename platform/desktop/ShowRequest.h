#pragma once
// A second copy of the player asks the running one to show its window over a
// local socket in the single-instance lock's folder (a folder of the user's
// own, see SingleInstance.h): the way back to a player hidden in the tray that
// works with or without a session bus. Only the user's own processes are heard.
#include <QObject>

#include <string>

class QSocketNotifier;

// The running copy's side.
class ShowRequestListener final : public QObject {
    Q_OBJECT
public:
    explicit ShowRequestListener(QObject *parent = nullptr);
    ~ShowRequestListener() override;

    // Listens in `folder`; false when it cannot, and requests then go unheard.
    bool listen(const std::string &folder);

signals:
    void showRequested();

private:
    void acceptAll();

    int fd_ = -1;
    std::string path_;
    QSocketNotifier *notifier_ = nullptr;
    int connections_ = 0; // open now
};

// The second copy's side: asks the copy listening in `folder` to show its
// window, waiting up to timeoutMs for it (it may still be starting); true
// when it said it will.
bool RequestShow(const std::string &folder, int timeoutMs = 3000);
