#pragma once
// The notification-area icon: shows one icon with a tooltip and reports the
// mouse actions on it as the mouse-message numbers the main window expects
// (513 left press, 515 left double click, 516 right press, 519 middle press),
// and the wheel turned over it.
#include <QObject>
#include <QSystemTrayIcon>

class Tray : public QObject {
    Q_OBJECT
public:
    // Mouse-message numbers of the actions the desktop reports.
    enum MouseMessage {
        LeftButtonDown = 513,
        LeftButtonDoubleClick = 515,
        RightButtonDown = 516,
        MiddleButtonDown = 519,
    };

    explicit Tray(QObject *parent = nullptr);
    ~Tray() override;

    // Shows the icon (or changes icon and tip when it is shown already).
    void show(const QIcon &icon, const QString &tip);
    // Takes the icon out of the notification area; harmless when not shown.
    void remove();
    bool isShown() const;

    // Whether a notification area is there right now. An icon shown while
    // there is none still docks when one appears later.
    static bool isAvailable();
    // The number an activation is reported as; 0 for one that is not reported.
    static int mouseMessageFor(QSystemTrayIcon::ActivationReason reason);

signals:
    void mouseMessage(int number);
    // The wheel turned over the icon: eighths of a degree, up positive.
    void wheel(int eighths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSystemTrayIcon *m_icon;
};
