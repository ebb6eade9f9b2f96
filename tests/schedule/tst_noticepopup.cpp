// The notice pop-up under the offscreen platform, wired to the notice board
// as the program wires them: its reveal, stay and fade steps, what a click
// does, a second show while it is up, and closing it again while it is
// already fading.
#include "schedule/NoticeBoard.h"
#include "schedule/NoticePopup.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// One pop-up manager and its notice board with recording stand-ins for
// everything they reach out to. The fade's timer is held (its ticks do
// nothing); fade() steps it by hand.
struct Rig {
    RecordingOpener opener;
    ScriptedMessageBoxes boxes;
    int wldtClicks = 0;
    std::unique_ptr<NoticePopup> popup = std::make_unique<NoticePopup>(boxes);
    NoticeBoard board{*popup, opener};
    QList<int> fadeAlphas;              // opacity at each fade step, 0..255
    QList<bool> showingDuringFade;      // NoticeShowing at each fade step
    std::function<void(int step)> onFadeStep;

    Rig()
    {
        QObject::connect(popup.get(), &NoticePopup::Clicked, &board, &NoticeBoard::popupClicked);
        QObject::connect(popup.get(), &NoticePopup::Closed, &board, &NoticeBoard::popupClosed);
        QObject::connect(&board, &NoticeBoard::NetRadioRequested, [this] { ++wldtClicks; });
    }

    // The notice of the day as a load hands it on, with its noticeurl: the
    // board sets NoticeShowing and PopupAction and shows it.
    msgForm *notice(const QString &text, const QString &url, bool holdFade = true)
    {
        const QDate today = QDate::currentDate();
        board.offer(text, url, QDateTime(today, QTime(0, 0)), today);
        return held(popup->form(), holdFade);
    }
    msgForm *held(msgForm *f, bool holdFade)
    {
        if (holdFade)
            f->FadeTimer->blockSignals(true);
        return f;
    }

    // A pop-up shown with no notice of the day behind it.
    msgForm *show(const QString &text, bool holdFade = true)
    {
        popup->show(text);
        return held(popup->form(), holdFade);
    }

    // Once f has begun to unload: its fade step by step as the timer would
    // run it, noting the opacity and NoticeShowing at each step, until the
    // unload has ended.
    void fade(msgForm *f)
    {
        QPointer<msgForm> form(f);
        QTRY_VERIFY(form && form->isUnloading()); // a click's handler runs from the event loop
        QCOMPARE(form->FadeTimer->interval(), 20);
        for (int i = 0; i < 40 && form && form->FadeTimer->isActive(); ++i) {
            fadeAlphas.append(qRound(form->windowOpacity() * 255));
            showingDuringFade.append(board.NoticeShowing());
            if (onFadeStep)
                onFadeStep(fadeAlphas.size());
            if (form)
                form->FadeTimer_Timer();
            QCoreApplication::processEvents(); // what the event loop runs between two ticks
        }
    }

    void revealFully(msgForm *f)
    {
        for (int i = 0; i < 34 && f->Timer1->isActive(); ++i)
            f->Timer1_Timer();
    }
};

// The offscreen platform says at every step that it keeps masks, opacity and
// stacking only as values; that is all these tests read.
QtMessageHandler previousHandler = nullptr;
void DropUnsupportedNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    previousHandler(type, context, message);
}

const QList<int> ExpectedAlphas{255, 245, 235, 225, 215, 205, 195, 185, 175, 165, 155, 145, 135,
                                125, 115, 105, 95,  85,  75,  65,  55,  45,  35,  25,  15};

} // namespace

class TstNoticePopup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(DropUnsupportedNotes); }

    void layout()
    {
        Rig rig;
        msgForm *f = rig.show(QStringLiteral("今晚八点特别节目"));
        QVERIFY(f);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(f->geometry(), QRect(screen.right() + 1 - 288 - 13, screen.bottom() + 1 - 168, 288, 168));
        QVERIFY(f->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint));
        QVERIFY(f->isVisible());

        QCOMPARE(f->findChild<QWidget *>(QStringLiteral("Image2"))->geometry(), QRect(0, 0, 257, 25));
        QCOMPARE(f->findChild<QWidget *>(QStringLiteral("Image3"))->geometry(), QRect(256, 0, 25, 25));
        auto *label = f->findChild<QLabel *>(QStringLiteral("Label1"));
        QCOMPARE(label->geometry(), QRect(16, 40, 257, 105));
        QCOMPARE(label->text(), QStringLiteral("今晚八点特别节目"));
        QVERIFY(label->wordWrap());
        QVERIFY(label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(f->findChild<QTimer *>(QStringLiteral("Timer1")), f->Timer1);
        QCOMPARE(f->findChild<QTimer *>(QStringLiteral("Timer2")), f->Timer2);
        QCOMPARE(f->RevealStep, 5);
        QCOMPARE(f->FadeDelay, 20);
        QCOMPARE(f->StaySeconds, 30);
    }

    // The band grows 5 rows a tick from the bottom row: whole after 34 ticks;
    // then 30 stay ticks close it with a 25-step fade.
    void revealStayAndFade()
    {
        Rig rig;
        msgForm *f = rig.notice(QStringLiteral("notice"), QStringLiteral("http://guide.example.com/"));
        QPointer<msgForm> guard(f);
        QCOMPARE(f->mask().boundingRect(), QRect(0, 167, 288, 1));
        QVERIFY(f->Timer1->isActive());
        QCOMPARE(f->Timer1->interval(), 20);
        QVERIFY(!f->Timer2->isActive());

        for (int tick = 1; tick <= 34; ++tick) {
            f->Timer1_Timer();
            const int top = std::max(167 - 5 * tick, 0);
            QCOMPARE(f->mask(), QRegion(0, top, 288, 168 - top));
            QCOMPARE(f->Timer1->isActive(), tick < 34);
            QCOMPARE(f->Timer2->isActive(), tick == 34);
        }
        QCOMPARE(f->Timer2->interval(), 1000);

        for (int tick = 1; tick < 30; ++tick)
            f->Timer2_Timer();
        QCOMPARE(f->StayCount, 29);
        QVERIFY(rig.fadeAlphas.isEmpty());
        QVERIFY(rig.board.NoticeShowing());

        f->Timer2_Timer();
        rig.fade(f);
        QCOMPARE(rig.fadeAlphas, ExpectedAlphas);
        QCOMPARE(rig.showingDuringFade, QList<bool>(25, true)); // cleared only after the fade
        QVERIFY(!rig.board.NoticeShowing());
        QCOMPARE(rig.popup->form(), nullptr);
        QTRY_VERIFY(guard.isNull());

        // The next show loads a fresh window that starts over.
        msgForm *again = rig.show(QStringLiteral("next"));
        QCOMPARE(again->mask().boundingRect(), QRect(0, 167, 288, 1));
        QCOMPARE(again->StayCount, 0);
    }

    void closeDuringRevealFadesFromTheBandReached()
    {
        Rig rig;
        msgForm *f = rig.show(QStringLiteral("x"));
        for (int i = 0; i < 10; ++i)
            f->Timer1_Timer();
        f->Image3_Click();
        QCOMPARE(f->mask(), QRegion(0, 117, 288, 51));
        QVERIFY(!f->Timer1->isActive());
        rig.fade(f);
        QCOMPARE(rig.fadeAlphas.size(), 25);
    }

    void clickOnText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("switchesChannel");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("play") << "play" << true << QStringList{};
        QTest::newRow("web address") << "http://guide.example.com/notice.htm" << false
                                     << QStringList{"http://guide.example.com/notice.htm"};
        QTest::newRow("capital P is not play") << "Play" << false << QStringList{};
        QTest::newRow("local file") << "file:///etc/passwd" << false << QStringList{};
        QTest::newRow("empty") << "" << false << QStringList{};
    }

    void clickOnText()
    {
        QFETCH(QString, action);
        QFETCH(bool, switchesChannel);
        QFETCH(QStringList, opened);
        Rig rig;
        msgForm *f = rig.notice(QStringLiteral("click me"), action);
        QPointer<msgForm> guard(f);
        rig.revealFully(f);
        QTest::mouseClick(f->Label1, Qt::LeftButton);
        rig.fade(f);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(rig.wldtClicks, switchesChannel ? 1 : 0);
        QCOMPARE(rig.opener.opened, opened);
        QVERIFY(!rig.board.NoticeShowing());
        QCOMPARE(rig.fadeAlphas.size(), 25);
    }

    void closeMarkAndTitleStrip()
    {
        Rig rig;
        msgForm *f = rig.notice(QStringLiteral("x"), QStringLiteral("http://guide.example.com/"));
        QPointer<msgForm> guard(f);

        // Right button on the title strip: the contact box, the window stays.
        QTest::mousePress(f->Image2, Qt::RightButton, {}, QPoint(10, 10));
        QTRY_COMPARE(rig.boxes.asked.size(), 1);
        QTest::mouseRelease(f->Image2, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(rig.boxes.asked.first().title, QStringLiteral("INFO"));
        QVERIFY(rig.boxes.asked.first().text.startsWith(QStringLiteral("Lumo网络电台。QQ：")));
        QCOMPARE(rig.boxes.asked.first().icon, MsgIcon::Information);
        QCOMPARE(rig.boxes.asked.first().buttons, MsgButtons::OK);

        // Left drag on the strip moves the window (no window manager here: by hand).
        const QPoint start = f->pos();
        QTest::mousePress(f->Image2, Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(-30, -20), f->Image2->mapToGlobal(QPointF(-30, -20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f->Image2, &move);
        QTest::mouseRelease(f->Image2, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f->pos(), start + QPoint(-40, -30));
        QVERIFY(!guard.isNull());

        // The close mark closes without acting on PopupAction.
        QTest::mouseClick(f->Image3, Qt::LeftButton);
        rig.fade(f);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(rig.opener.opened.isEmpty());
        QCOMPARE(rig.fadeAlphas.size(), 25);
    }

    // A second show only changes the text: place, reveal and stay go on.
    void secondShowKeepsPlaceAndTimers()
    {
        Rig rig;
        msgForm *f = rig.show(QStringLiteral("first"));
        for (int i = 0; i < 10; ++i)
            f->Timer1_Timer();
        f->move(5, 5); // dragged away
        QCOMPARE(rig.show(QStringLiteral("second")), f);
        QCOMPARE(f->Label1->text(), QStringLiteral("second"));
        QCOMPARE(f->pos(), QPoint(5, 5));
        QCOMPARE(f->RevealEdge, 167 - 50);
        QVERIFY(f->Timer1->isActive());

        rig.revealFully(f);
        for (int i = 0; i < 20; ++i)
            f->Timer2_Timer();
        QCOMPARE(rig.show(QStringLiteral("third")), f);
        QCOMPARE(f->StayCount, 20);
        QVERIFY(f->Timer2->isActive());
        QVERIFY(!f->Timer1->isActive());
        for (int i = 0; i < 10; ++i)
            f->Timer2_Timer();
        rig.fade(f); // 30 ticks after the first reveal ended
        QCOMPARE(rig.popup->form(), nullptr);
    }

    // Closing again while the fade runs (close mark, text, stay timer) must
    // neither fade and unload twice nor act on the text twice.
    void closeWhileFading_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QStringList ways{"close", "text", "stay"};
        for (const QString &a : ways)
            for (const QString &b : ways)
                QTest::addRow("%s then %s", qPrintable(a), qPrintable(b)) << a << b;
    }

    void closeWhileFading()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        Rig rig;
        msgForm *f = rig.notice(QStringLiteral("x"), QStringLiteral("http://guide.example.com/"));
        QPointer<msgForm> guard(f);
        rig.revealFully(f);
        for (int i = 0; i < 29; ++i)
            f->Timer2_Timer();
        int unloaded = 0;
        connect(f, &msgForm::unloaded, this, [&] { ++unloaded; });

        const auto close = [&](const QString &way) {
            if (way == QLatin1String("close"))
                QTest::mouseClick(f->Image3, Qt::LeftButton);
            else if (way == QLatin1String("text"))
                QTest::mouseClick(f->Label1, Qt::LeftButton);
            else
                f->Timer2_Timer();
        };
        rig.onFadeStep = [&](int step) {
            if (step == 3) {
                close(second);
                f->Image3_Click();
                f->Label1_Click();
                f->Timer2_Timer();
            }
        };
        close(first);
        rig.fade(f);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(rig.fadeAlphas, ExpectedAlphas);
        QCOMPARE(unloaded, 1);
        QVERIFY(!rig.board.NoticeShowing());
        QCOMPARE(rig.opener.opened.size(), 1); // the direct Label1_Click above, or the text click
        QCOMPARE(rig.popup->form(), nullptr);
    }

    // A notice that arrives while the old window fades gets a window of its own;
    // the fading one leaves NoticeShowing to the new one.
    void showWhileFadingLoadsFreshWindow()
    {
        Rig rig;
        msgForm *old = rig.show(QStringLiteral("programme"));
        QPointer<msgForm> guard(old);
        msgForm *fresh = nullptr;
        rig.onFadeStep = [&](int step) {
            if (step == 5) {
                fresh = rig.notice(QStringLiteral("notice of the day"), QStringLiteral("http://guide.example.com/"),
                                   false);
                // Its reveal would run on between the fade's steps (on a loaded
                // machine, several lines); held, it shows where it starts.
                fresh->Timer1->blockSignals(true);
            }
        };
        old->Image3_Click();
        rig.fade(old);
        QVERIFY(fresh && fresh != old);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(rig.popup->form(), fresh);
        QCOMPARE(fresh->Label1->text(), QStringLiteral("notice of the day"));
        QVERIFY(rig.board.NoticeShowing());
        QCOMPARE(fresh->mask().boundingRect(), QRect(0, 167, 288, 1));
    }

    // The main window (and its pop-up manager) going away mid-fade takes
    // the fading window with it, also one a newer notice has replaced.
    void managerDestroyedWhileFading()
    {
        Rig rig;
        msgForm *f = rig.notice(QStringLiteral("x"), QStringLiteral("http://guide.example.com/"));
        QPointer<msgForm> guard(f);
        QPointer<msgForm> fresh;
        rig.onFadeStep = [&](int step) {
            if (step == 2) {
                rig.popup->show(QStringLiteral("newer"));
                fresh = rig.popup->form();
            }
            if (step == 4)
                rig.popup.reset();
        };
        f->Image3_Click();
        rig.fade(f);
        QVERIFY(guard.isNull());
        QVERIFY(fresh.isNull());
        QCOMPARE(rig.fadeAlphas.size(), 4);
        QVERIFY(rig.board.NoticeShowing()); // no window lived to see its fade end
    }

    // Unloading returns at once, so the rest of the program runs on; the fade
    // then runs on its own timer, and only its end clears NoticeShowing.
    void fadeRunsOnItsOwnTimer()
    {
        Rig rig;
        msgForm *f = rig.notice(QStringLiteral("x"), QStringLiteral("http://guide.example.com/"), false);
        QPointer<msgForm> guard(f);
        rig.revealFully(f);
        int unloaded = 0;
        int lastAlpha = -1;
        connect(f, &msgForm::unloaded, this, [&] {
            ++unloaded;
            lastAlpha = qRound(f->windowOpacity() * 255);
        });

        f->Image3_Click();
        QVERIFY(f->isUnloading());
        QCOMPARE(qRound(f->windowOpacity() * 255), 255);
        QVERIFY(f->FadeTimer->isActive());
        QVERIFY(rig.board.NoticeShowing());
        QCOMPARE(unloaded, 0);
        QTRY_COMPARE(unloaded, 1);
        QCOMPARE(lastAlpha, 15);
        QVERIFY(!rig.board.NoticeShowing());
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_MAIN(TstNoticePopup)
#include "tst_noticepopup.moc"
