#pragma once
// The notice and programme state (NoticeShowing, LastNoticeText,
// LastScheduleIndex, PopupAction) and everything that moves it: the notice of
// the day a settings load offers, the programme check at each tick of the
// refresh clock, a click on the pop-up's text and the pop-up closing. It is
// the one writer of that state; the pop-up is handed in as a NoticeWindow, so
// no window is needed to run it.
#include "platform/desktop/AddressOpener.h"
#include "schedule/NoticeLogic.h"
#include "settings/RefreshClock.h"
#include "settings/SettingsLoad.h"

#include <QObject>

// The notice pop-up as the board uses it.
class NoticeWindow {
public:
    virtual ~NoticeWindow() = default;
    // Loads the pop-up if it is not loaded, puts the text in and shows it.
    virtual void show(const QString &text) = 0;
};

class NoticeBoard final : public QObject, public NoticeOfTheDay, public ProgrammeCheck {
    Q_OBJECT
public:
    NoticeBoard(NoticeWindow &window, AddressOpener &opener);

    // True while the notice of the day is up: the programme check waits.
    bool NoticeShowing() const override { return noticeShowing_; }
    const QString &LastNoticeText() const { return lastNoticeText_; }
    qint16 LastScheduleIndex() const { return lastScheduleIndex_; }
    const PopupAction &popupAction() const { return popupAction_; }

    // A load's notice of the day: shown when its text differs from the one
    // shown last and it is dated today (a date with a time of day never is).
    void offer(const QString &NoticeText, const QString &NoticeUrl, const QDateTime &NoticeDate,
               const QDate &today) override;
    // The programme check: the first programme on air that was not the last
    // announced is announced, with the play action.
    void CheckSchedule(const StationSettings &station, const QDateTime &now) override;

    // The pop-up's text was clicked: the net radio is asked for, or the
    // address opened (a web address only: it came from the station's server).
    void popupClicked();
    // A pop-up has closed (its fade ended): the programme check resumes.
    void popupClosed();

signals:
    // A click on a "play" pop-up: the channel menu's net radio, as if chosen there.
    void NetRadioRequested();

private:
    NoticeWindow &window_;
    AddressOpener &opener_;
    bool noticeShowing_ = false;
    QString lastNoticeText_;
    qint16 lastScheduleIndex_ = 0;
    PopupAction popupAction_;
};
