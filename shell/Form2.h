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
class Form2;
class QLabel;

// Where the About window is loaded from: holds the one loaded window, the
// opener of its web site and mail addresses, and the main window it gives the
// input back to. Its openers (the brand mark, the tray menu) and the tray icon
// (for its picture) ask it; the main window holds it.
class Form2Loader {
public:
    explicit Form2Loader(AddressOpener &opener);
    ~Form2Loader();
    Form2Loader(const Form2Loader &) = delete;
    Form2Loader &operator=(const Form2Loader &) = delete;

    // Loads the window hidden (its load step centres it) unless it is loaded.
    Form2 *Load();
    // The loaded window, or nullptr (also from the moment it closes).
    Form2 *Loaded() const;
    // The window given its input back when the About window closes.
    void SetMainWindow(QWidget *form1) { mainWindow_ = form1; }
    QWidget *MainWindow() const { return mainWindow_; }
    AddressOpener &Opener() const { return opener_; }

private:
    AddressOpener &opener_;
    QPointer<QWidget> mainWindow_;
    QPointer<Form2> loaded_;
};

class Form2 : public QWidget {
    Q_OBJECT
public:
    static constexpr int WidthTwips = 4455;   // 297 pixels
    static constexpr int HeightTwips = 5700;  // 380 pixels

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

    // Closed: on its way out, no longer the loaded window.
    bool IsUnloaded() const { return unloaded_; }

private:
    friend class Form2Loader;
    explicit Form2(Form2Loader &loader);
    ~Form2() override;
    void Form_Load();
    void Unload();
    void Image1_MouseDown();
    void Label3_Click();

    Form2Loader &loader_;
    QPixmap m_back;
    QIcon m_icon;
    bool unloaded_ = false;
};
