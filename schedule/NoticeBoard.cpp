/*
 * Decides when the pop-up shows and what a click on it does. Both offer and CheckSchedule set
 * popupAction_ before calling the window, so a click acts on the text shown last. Only offer
 * raises noticeShowing_, and popupClosed lowers it.
 */
#include "schedule/NoticeBoard.h"

#include "schedule/Schedule.h"

NoticeBoard::NoticeBoard(NoticeWindow &window, AddressOpener &opener) : window_(window), opener_(opener)
{
}

void NoticeBoard::offer(const QString &NoticeText, const QString &NoticeUrl, const QDateTime &NoticeDate,
                        const QDate &today)
{
    // Once per text and only on its date.
    if (lastNoticeText_ == NoticeText || NoticeDate != QDateTime(today, QTime(0, 0)))
        return;
    // All of it set before the window shows: showing it may let other events run.
    noticeShowing_ = true;
    popupAction_ = PopupAction::ForNoticeUrl(NoticeUrl);
    lastNoticeText_ = NoticeText;
    window_.show(NoticeText);
}

void NoticeBoard::CheckSchedule(const StationSettings &station, const QDateTime &now)
{
    // The :: picks the free function, which this method's name would hide. Its result counts from
    // 1, with 0 for nothing to announce: 3 reads Schedule.at(2).
    const int i = ::CheckSchedule(station, lastScheduleIndex_, now);
    if (i == 0)
        return;
    const ScheduleEntry &entry = station.Schedule.at(i - 1);
    popupAction_ = PopupAction::Play();
    window_.show(AnnouncementText(entry.Presenter, entry.ProgrammeName));
    lastScheduleIndex_ = static_cast<qint16>(i);
}

void NoticeBoard::popupClicked()
{
    if (popupAction_.kind == PopupAction::Kind::Play)
        emit NetRadioRequested();
    else
        openDownloadedAddress(opener_, popupAction_.address);
}

void NoticeBoard::popupClosed()
{
    // lastNoticeText_ is kept, so the same text offered again stays closed.
    noticeShowing_ = false;
}
