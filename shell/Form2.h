#pragma once
// The About window: a small borderless picture window about the station and
// the player. A press on the background or a click on the introduction closes
// it and gives the main window its input back; the banner opens the station's
// web site and the e-mail line starts a mail.
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class AddressOpener;
class QLabel;

class Form2 : public QWidget {
    Q_OBJECT
public:
    static constexpr int WidthTwips = 4455;   // 297 pixels
    static constexpr int HeightTwips = 5700;  // 380 pixels

    // Loads the window hidden (its load step centres it) unless it is loaded.
    static Form2 *Load();
    // The loaded window, or nullptr.
    static Form2 *Loaded();
    // The window given its input back when this one closes (the main window).
    static void SetMainWindow(QWidget *form1);
    // Who opens the web site and mail addresses; a DesktopAddressOpener unless set.
    static void SetOpener(AddressOpener *opener);

    // The window's 16 x 16 icon, also the notification-area icon.
    QIcon TrayIcon() const;

    // Where the window's top-left goes on a screen of the given size: the
    // centre, worked out in whole twips (halves to even), then in pixels.
    static QPoint CentredPosition(const QSize &screenPixels);

    static QString SiteAddress();
    static QString MailAddress();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Form2();
    ~Form2() override;
    void Form_Load();
    void Unload();
    void Image1_MouseDown();
    void Label3_Click();

    QPixmap m_back;
    QIcon m_icon;
};
