// The volume knob: the mapping from knob place to volume, the band in which a
// drag counts, and what one move does to the knob, the player and the tooltip.
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

#include "VolumeKnob.h"
#include "MpvPlayer.h"
#include <clocale>

class VolumeKnobTest : public QObject {
    Q_OBJECT
private slots:
    void volumeForKnob_data();
    void volumeForKnob();
    void knobLeftFor_data();
    void knobLeftFor();
    void dragMovesKnobAndVolume();
};

void VolumeKnobTest::volumeForKnob_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("volume");
    const QList<QPair<int, int>> table = {{276, 0},  {277, 3},  {278, 6},  {281, 14},
                                          {286, 28}, {290, 39}, {294, 50}, {300, 67},
                                          {306, 84}, {311, 98}, {312, 100}};
    for (const auto &[left, volume] : table)
        QTest::addRow("%d", left) << left << volume;
}

void VolumeKnobTest::volumeForKnob()
{
    QFETCH(int, left);
    QFETCH(int, volume);
    QCOMPARE(VolumeForKnob(left), volume);
}

void VolumeKnobTest::knobLeftFor_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("cursorX");
    QTest::addColumn<int>("formLeftTwips");
    QTest::addColumn<int>("left");   // -1: ignored

    const int twips = 300 * 15; // the form's left edge at screen x 300
    QTest::newRow("inside") << 1 << 300 + 290 << twips << 290;
    QTest::newRow("track start") << 1 << 300 + 276 << twips << 276;
    QTest::newRow("exactly f+312") << 1 << 300 + 312 << twips << 312;
    QTest::newRow("one past the end") << 1 << 300 + 313 << twips << -1;
    QTest::newRow("5 px left of the track") << 1 << 300 + 271 << twips << -1;
    QTest::newRow("right button") << 2 << 300 + 290 << twips << -1;
    QTest::newRow("left and right") << 3 << 300 + 290 << twips << -1;
    QTest::newRow("no button") << 0 << 300 + 290 << twips << -1;
    QTest::newRow("form at the screen edge") << 1 << 280 << 0 << 280;
    QTest::newRow("form partly off screen") << 1 << 250 << -40 * 15 << 290;
}

void VolumeKnobTest::knobLeftFor()
{
    QFETCH(int, button);
    QFETCH(int, cursorX);
    QFETCH(int, formLeftTwips);
    QFETCH(int, left);
    const auto got = KnobLeftFor(button, cursorX, formLeftTwips);
    QCOMPARE(got.value_or(-1), left);
}

namespace {
void moveOver(QWidget &knob, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 6), knob.mapToGlobal(QPointF(4, 6)), Qt::NoButton,
                     buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&knob, &move);
}
} // namespace

void VolumeKnobTest::dragMovesKnobAndVolume()
{
    std::setlocale(LC_NUMERIC, "C");
    MpvPlayer A1{QStringList{QStringLiteral("ao=null")}};
    QVERIFY(A1.isValid());
    A1.setVolume(50);
    QWidget form;
    QWidget voldot(&form);
    voldot.setObjectName(QStringLiteral("voldot"));
    voldot.setGeometry(290, 55, 8, 12);
    const int formLeftTwips = 200 * 15;
    QPoint pointer(200 + 300, 400);
    VolumeKnob knob(A1, voldot, [&] { return formLeftTwips; }, [&] { return pointer; });

    // The right button, or no button, moves nothing.
    moveOver(voldot, Qt::RightButton);
    moveOver(voldot, Qt::NoButton);
    QCOMPARE(voldot.pos(), QPoint(290, 55));
    QCOMPARE(A1.volume(), 50);
    QVERIFY(voldot.toolTip().isEmpty());

    moveOver(voldot, Qt::LeftButton);
    QCOMPARE(voldot.pos(), QPoint(300, 55));
    QCOMPARE(A1.volume(), 67);
    QCOMPARE(voldot.toolTip(), QStringLiteral("音量:67"));
    QCOMPARE(knob.CursorPos(), pointer);

    // Up and down while dragging: only the horizontal position counts.
    pointer = QPoint(200 + 312, 10);
    moveOver(voldot, Qt::LeftButton);
    QCOMPARE(voldot.pos(), QPoint(312, 55));
    QCOMPARE(A1.volume(), 100);
    QCOMPARE(voldot.toolTip(), QStringLiteral("音量:100"));

    // Dragged off the left of the track: the knob stays, it does not snap to 276.
    pointer = QPoint(200 + 271, 400);
    moveOver(voldot, Qt::LeftButton);
    QCOMPARE(voldot.pos(), QPoint(312, 55));
    QCOMPARE(A1.volume(), 100);

    pointer = QPoint(200 + 276, 400);
    knob.voldot_MouseMove(1, 0, 0, 0);
    QCOMPARE(voldot.pos(), QPoint(276, 55));
    QCOMPARE(A1.volume(), 0);
    QCOMPARE(voldot.toolTip(), QStringLiteral("音量:0"));
}

QTEST_MAIN(VolumeKnobTest)
#include "tst_volumeknob.moc"
