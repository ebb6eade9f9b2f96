// Form1 for the person who does not use the mouse or the screen: what a
// screen reader is told each control is and can do, the keyboard's way
// round the controls with the focus mark on each, and the window's changes
// said aloud.
#include "app/Form1.h"

#include "controls/buttonex/ButtonEx.h"
#include "platform/desktop/AccessibleControls.h"
#include "platform/desktop/Announcer.h"
#include "platform/desktop/FocusMark.h"
#include "platform/desktop/HotSpot.h"
#include "platform/page/LazyPageView.h"
#include "playback/PlaybackController.h"
#include "playback/VolumeKnob.h"

#include <QLabel>

void Form1::nameControls()
{
    Accessible::MarkWindow(this, QAccessible::Window);
    setAccessibleName(QStringLiteral("Lumo网络电台"));

    // The hot spots are buttons: a press does what a click on them does.
    Image2->setAccessibleName(QStringLiteral("标题栏"));
    Image2->setAccessibleDescription(QStringLiteral("Lumo电台业务合作"));
    Image2->makeButton([this] { showContactBox(); });
    Image3->makeButton([this] { Image3_Click(); }); // named by what it does now (describeHideMark)
    describeHideMark();
    img_play->setAccessibleName(QStringLiteral("播放"));
    // Space and Return on the play mark play or stop, as they always did on
    // the window; the mark reads checked while a play request stands.
    img_play->makeButton([this] { playback_->toggle(); });
    img_stop->setAccessibleName(QStringLiteral("停止"));
    img_stop->makeButton([this] { img_stop_MouseDown(1, 0, 0, 0); });
    Image1->makeButton([this] { Image1_Click(); }); // named by their tooltips
    Image4->makeButton([this] { Image4_Click(); });

    // The channel button says the channel its tooltip names, and opens its menu.
    Accessible::MarkButton(ButtonEx1, [this] { openChannelMenuBelowButton(); }, QAccessible::ButtonMenu);

    // The knob is a slider over the volume in force, whoever set it. A value
    // asked for lands on the nearest place of the knob (volumes 2.8 apart)
    // and reads back as asked, and a step is one such place.
    voldot->setAccessibleName(QStringLiteral("音量"));
    voldot->setFocusPolicy(Qt::StrongFocus);
    Accessible::MarkSlider(
        voldot, {0, 100, 3}, [this] { return qRound(knob_->level() * 100); },
        [this](int volume) { knob_->setLevel(volume / 100.0); });
    connect(knob_, &VolumeKnob::VolumeChanged, this, [this] { Accessible::ValueChanged(voldot); });

    // The lines are read as the text they show; what each is, is its description.
    Label5->setAccessibleDescription(QStringLiteral("信息"));
    Label6->setAccessibleDescription(QStringLiteral("状态"));
    Label8->setAccessibleDescription(QStringLiteral("播放时间"));
    WebBrowser1->setAccessibleName(QStringLiteral("节目导视"));

    statusVoice_ = new Announcer(QStringLiteral("statusVoice"), this, 1000);
    titleVoice_ = new Announcer(QStringLiteral("titleVoice"), this);
    orderTabStops();
}

void Form1::orderTabStops()
{
    // Every control in reading order, round and round; the window itself is
    // none (its keys work wherever the focus is).
    setFocusPolicy(Qt::NoFocus);
    ButtonEx1->installEventFilter(this);
    QWidget *const stops[] = {Image2, Image3, img_play, img_stop, ButtonEx1, voldot, Image1, Image4};
    for (size_t i = 1; i < std::size(stops); ++i)
        setTabOrder(stops[i - 1], stops[i]);
    // The window's first showing puts the keyboard on the play mark.
    img_play->setFocus(Qt::OtherFocusReason);
    // Where the focus is, for the keyboard's user: a dotted frame round it.
    auto *focusMark = new FocusMark(this);
    for (QWidget *stop : stops) {
        const QRect around = stop->geometry().adjusted(-2, -2, 2, 2);
        focusMark->setPlace(stop, around.intersected(rect()));
    }
}

void Form1::sayStatus(const QString &text)
{
    // (The playback may write on the window before its controls are named.)
    if (statusVoice_ && isVisible() && text != Label6->text())
        statusVoice_->say(text);
}

void Form1::sayTitle(const QString &text)
{
    // The information line takes turns between the title and the station's
    // address: only a title new to the listener is said.
    if (!titleVoice_ || text != playback_->MediaTitle() || text == lastTitle_)
        return;
    lastTitle_ = text;
    if (isVisible())
        titleVoice_->say(text);
}
