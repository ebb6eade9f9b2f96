#pragma once
// The rules of the notice pop-up that need no window: which band of it is
// visible while it slides in, the opacity steps of its fade, and what a click
// on its text does.
#include <QRect>
#include <QString>
#include <QVector>

// The visible band while revealing: from row `edge` (row 0 once the edge has
// passed the top) to the bottom, over the full width.
QRect RevealBand(int edge, int width, int height);

// The fade's alpha values, 255, 245 .. 15: 25 steps.
QVector<int> FadeAlphas();

// What a click on the pop-up's text does (PopupAction): start the net radio,
// or open an address that came from the station's server.
struct PopupAction {
    enum class Kind { Play, Open };
    Kind kind = Kind::Open;
    QString address; // what Open opens; nothing opens for one that is empty or no web address

    static PopupAction Play() { return {Kind::Play, {}}; }
    // The notice of the day's action from its noticeurl: exactly "play"
    // (case-sensitive) starts the net radio; anything else is an address.
    static PopupAction ForNoticeUrl(const QString &NoticeUrl);
    bool operator==(const PopupAction &) const = default;
};

// The contact line of the information box on the title strip.
QString ContactText();
