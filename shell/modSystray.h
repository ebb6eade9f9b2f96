#pragma once
// The program's one notification-area icon: the record that describes it and
// the two procedures that add and remove it. Mouse actions on the icon reach
// the main window as MouseMove events whose x is the mouse-message number:
// here, and in the window's handler, are the only places those numbers live.
#include "platform/desktop/TrayAction.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// The icon's description in its first, 88-byte form: six 32-bit fields and a
// 64-byte tip in the Chinese ANSI code page (936).
struct TrayIconData {
    std::uint32_t cbSize = 0;            // 88
    std::uint32_t hWnd = 0;              // the window the actions go to (its native id), 0 when not a window
    std::uint32_t uID = 0;               // 1
    std::uint32_t uFlags = 0;            // 7 = message + icon + tip
    std::uint32_t uCallbackMessage = 0;  // 512, the mouse-move message
    std::uint32_t hIcon = 0;             // identifies the icon picture (non-zero once added)
    char szTip[64] = {};                 // TipField(tip)
};
static_assert(sizeof(TrayIconData) == 88);

constexpr std::uint32_t TraySize = 88;
constexpr std::uint32_t TrayIconId = 1;
constexpr std::uint32_t TrayFlags = 7;
constexpr std::uint32_t TrayCallbackMessage = 512;
constexpr int TrayTipBytes = 64;

// The mouse-message numbers the window's MouseMove is given for the icon's actions.
enum TrayMouseMessage : int {
    TrayLeftButtonDown = 513,
    TrayLeftButtonDoubleClick = 515,
    TrayRightButtonDown = 516,
    TrayMiddleButtonDown = 519,
};

// Receives the icon's mouse actions and wheel. The main window implements it.
class TrayMouseTarget {
public:
    virtual ~TrayMouseTarget() = default;
    virtual void Form_MouseMove(int button, int shift, float x, float y) = 0;
    // The wheel turned over the icon, in eighths of a degree, up positive.
    virtual void Tray_Wheel(int eighths) = 0;
};

class Form2Loader;
class Tray;

// The number an action on the icon reaches the window as.
TrayMouseMessage MouseMessageFor(TrayAction action);

// The 64-byte tip field: the tip in code page 936, one NUL, blanks to the end.
// Whatever passes 64 bytes is cut, never in the middle of a character.
QByteArray TipField(const QString &tip);
// The tip as the field holds it (up to its NUL), back in Unicode.
QString TipFromField(const QByteArray &field);

// The module: the record and the icon it describes. Its owner (the main
// window) holds one, with the icon and the About window it takes the picture from.
class modSystray {
public:
    modSystray(Tray &tray, Form2Loader &about);
    ~modSystray();
    modSystray(const modSystray &) = delete;
    modSystray &operator=(const modSystray &) = delete;

    // Shows the icon (the About window's 16 x 16 icon, which loads that window
    // hidden) with the tip, and sends its mouse actions to window. Adding again
    // while the icon is up refreshes the record; there is never a second icon.
    void AddTrayIcon(TrayMouseTarget *window, const QString &tip);
    // Takes the icon away; does nothing harmful when none was added.
    void RemoveTrayIcon();

    const TrayIconData &CurrentTrayIconData() const { return TrayIconData_; }
    // An icon is in the notification area (or waiting for one to appear).
    bool TrayIconShown() const;
    // A notification area is there right now to show it.
    bool TrayAvailable() const;

private:
    Tray &tray_;
    Form2Loader &about_;
    TrayIconData TrayIconData_;
    QList<QMetaObject::Connection> targets_; // the window the actions go to
};
