// The volume knob's mapping: from knob place to volume, the band in which a
// drag counts, and from a volume asked for as a fraction to a knob place. What
// a drag, the wheel and the keys do on the window is tested with Form1.
#include <QtTest>

#include "playback/VolumeKnob.h"

class TstVolumeKnob : public QObject {
    Q_OBJECT
private slots:
    void volumeForKnob_data();
    void volumeForKnob();
    void knobLeftFor_data();
    void knobLeftFor();
    void knobLeftForLevel_data();
    void knobLeftForLevel();
};

void TstVolumeKnob::volumeForKnob_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("volume");
    const QList<QPair<int, int>> table = {{276, 0},  {277, 3},  {278, 6},  {281, 14},
                                          {286, 28}, {290, 39}, {294, 50}, {300, 67},
                                          {306, 84}, {311, 98}, {312, 100}};
    for (const auto &[left, volume] : table)
        QTest::addRow("%d", left) << left << volume;
}

void TstVolumeKnob::volumeForKnob()
{
    QFETCH(int, left);
    QFETCH(int, volume);
    QCOMPARE(VolumeForKnob(left), volume);
}

void TstVolumeKnob::knobLeftFor_data()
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

void TstVolumeKnob::knobLeftFor()
{
    QFETCH(int, button);
    QFETCH(int, cursorX);
    QFETCH(int, formLeftTwips);
    QFETCH(int, left);
    const auto got = KnobLeftFor(button, cursorX, formLeftTwips);
    QCOMPARE(got.value_or(-1), left);
}

void TstVolumeKnob::knobLeftForLevel_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("left");
    QTest::newRow("silent") << 0.0 << 276;
    QTest::newRow("full") << 1.0 << 312;
    QTest::newRow("half: a place that gives exactly 50") << 0.5 << 294;
    QTest::newRow("0.40 lies nearest 39") << 0.40 << 290;
    QTest::newRow("0.41 lies nearer 42 than 39") << 0.41 << 291;
    QTest::newRow("below silent") << -0.3 << 276;
    QTest::newRow("above full") << 7.0 << 312;
    // Huge values once lost the knob's differences in their own rounding.
    QTest::newRow("1e15") << 1e15 << 312;
    QTest::newRow("1e17") << 1e17 << 312;
    QTest::newRow("largest double") << 1.7976931348623157e308 << 312;
    QTest::newRow("infinity") << qInf() << 312;
    QTest::newRow("not a number") << qQNaN() << 276;
}

void TstVolumeKnob::knobLeftForLevel()
{
    QFETCH(double, level);
    QFETCH(int, left);
    QCOMPARE(KnobLeftForLevel(level), left);
}

QTEST_MAIN(TstVolumeKnob)
#include "tst_volumeknob.moc"
