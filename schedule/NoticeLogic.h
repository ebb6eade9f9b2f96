#pragma once
// The rules of the notice pop-up that need no window: which band of it is
// visible while it slides in, the opacity steps of its fade, and what a click on
// its text does.
#include "platform/desktop/AddressOpener.h"
#include "core/PlayerState.h"

#include <QRect>
#include <QVector>

// The visible band while revealing: from row `edge` (row 0 once the edge has
// passed the top) to the bottom, over the full width.
QRect RevealBand(int edge, int width, int height);

// The fade's alpha values, 255, 245 .. 15: 25 steps.
QVector<int> FadeAlphas();

// Where a "play" notice switches to the net-radio channel: the channel menu's
// net-radio item, which the main window reaches.
class NetRadioSwitch {
public:
    virtual ~NetRadioSwitch() = default;
    virtual void playNetRadio() = 0;
};

// A click on the text: PopupAction exactly "play" makes the net-radio stream
// current and switches to that channel; anything else is an address from the
// station's server and is opened only when it is a web address.
void RunPopupAction(PlayerState &state, AddressOpener &opener, NetRadioSwitch &netRadio);

// The contact line of the information box on the title strip.
QString ContactText();
