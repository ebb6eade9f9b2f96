#include "shell/modSystray.h"

#include "shell/Form2.h"
#include "platform/text/Gbk.h"
#include "platform/desktop/Tray.h"

#include <QWidget>

#include <cstring>

namespace {

// One character (a code point) in code page 936: its one or two bytes.
// Characters outside that code page become '?', as the code page's own
// conversion gives them (GB18030 would write four bytes for them).
QByteArray AnsiChar(QStringView ch)
{
    const GbkBytes code = EncodeGbk(ch);
    if (code.invalid || code.bytes.isEmpty() || code.bytes.size() > 2)
        return QByteArrayLiteral("?");
    return code.bytes;
}

} // namespace

QByteArray TipField(const QString &tip)
{
    // The tip and its NUL, left-aligned in a 64-character field of blanks,
    // then converted; text past the field's 64 bytes is cut.
    QString wide = tip.left(TrayTipBytes);
    if (wide.size() < TrayTipBytes)
        wide += QChar(u'\0');
    wide = wide.leftJustified(TrayTipBytes, QLatin1Char(' '));

    QByteArray field;
    field.reserve(TrayTipBytes);
    for (qsizetype i = 0; i < wide.size() && field.size() < TrayTipBytes;) {
        const qsizetype len = wide.at(i).isHighSurrogate() && i + 1 < wide.size() ? 2 : 1;
        const QByteArray bytes = AnsiChar(QStringView(wide).mid(i, len));
        if (field.size() + bytes.size() > TrayTipBytes) {
            // A double-byte character that would be split at the end of the
            // field is left out whole; the byte it leaves ends the text.
            field.append('\0');
            break;
        }
        field.append(bytes);
        i += len;
    }
    return field.leftJustified(TrayTipBytes, ' ', true);
}

QString TipFromField(const QByteArray &field)
{
    const qsizetype nul = field.indexOf('\0');
    return DecodeGbk(nul < 0 ? field : field.left(nul)).text;
}

modSystray::modSystray(Tray &tray, Form2Loader &about) : tray_(tray), about_(about) {}

modSystray::~modSystray()
{
    for (const auto &connection : std::as_const(targets_))
        QObject::disconnect(connection);
}

void modSystray::AddTrayIcon(TrayMouseTarget *window, const QString &tip)
{
    TrayIconData record;
    record.cbSize = TraySize;
    if (auto *widget = dynamic_cast<QWidget *>(window))
        record.hWnd = static_cast<std::uint32_t>(widget->winId());
    record.uID = TrayIconId;
    record.uFlags = TrayFlags;
    record.uCallbackMessage = TrayCallbackMessage;

    // The icon is the About window's; asking for it loads that window hidden.
    const QIcon icon = about_.Load()->TrayIcon();
    record.hIcon = static_cast<std::uint32_t>(icon.cacheKey()) | 1u;

    const QByteArray field = TipField(tip);
    std::memcpy(record.szTip, field.constData(), TrayTipBytes);
    TrayIconData_ = record;

    // A second add replaces the first target.
    for (const auto &connection : std::as_const(targets_))
        QObject::disconnect(connection);
    targets_.clear();
    // The window hears of each action as a mouse move: button 1 (the icon's
    // id sits where the button flags go), no shift, x = the message number.
    QObject *guard = dynamic_cast<QObject *>(window);
    QObject *context = guard ? guard : &tray_;
    targets_ << QObject::connect(&tray_, &Tray::action, context, [window](TrayAction action) {
        window->Form_MouseMove(1, 0, float(MouseMessageFor(action)), 0.0f);
    });
    targets_ << QObject::connect(&tray_, &Tray::wheel, context, [window](int eighths) { window->Tray_Wheel(eighths); });
    tray_.show(icon, TipFromField(field));
}

TrayMouseMessage MouseMessageFor(TrayAction action)
{
    switch (action) {
    case TrayAction::Toggle: return TrayLeftButtonDown;
    case TrayAction::DoubleClick: return TrayLeftButtonDoubleClick;
    case TrayAction::Menu: return TrayRightButtonDown;
    case TrayAction::PlayStop: return TrayMiddleButtonDown;
    }
    return TrayLeftButtonDoubleClick; // not reached: every action is named above
}

void modSystray::RemoveTrayIcon()
{
    // The record stays as it was added, as the name of the icon to take away.
    tray_.remove();
}

bool modSystray::TrayIconShown() const
{
    return tray_.isShown();
}

bool modSystray::TrayAvailable() const
{
    return tray_.hostPresent();
}
