#include "app/Form1.h"

#include "platform/desktop/AppPaths.h"
#include "controls/buttonex/ButtonEx.h"
#include "controls/buttonex/ButtonExFactory.h"
#include "controls/buttonex/Picture.h"
#include "platform/desktop/CursorFile.h"
#include "platform/desktop/Fonts.h"
#include "platform/desktop/HotSpot.h"
#include "platform/page/LazyPageView.h"
#include "playback/PlaybackController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// Places are the designed twips divided by 15, to the nearest pixel.
QLabel *makeLabel(const QString &name, const QRect &place, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // Titles and settings texts come from the station: shown as they are,
    // never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(SansFont(9));
    return label;
}

} // namespace

void Form1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Lumoplayer"));
    // Kept out of the task bar: as a tool window where Qt lets it be one
    // plainly, by its window state on X11 (see KeepX11WindowOutOfTaskList).
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    } else {
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    }
    setFixedSize(349, 281);
    setWindowIcon(QIcon(ResFile(QStringLiteral("form1_icon.png"))));

    Image2 = new HotSpot(QStringLiteral("Image2"), {0, 0, 321, 25}, this);
    Image3 = new HotSpot(QStringLiteral("Image3"), {320, 0, 25, 25}, this);

    Label5 = makeLabel(QStringLiteral("Label5"), {120, 7, 153, 12}, QStringLiteral("信息"), this);
    Label5->setAlignment(Qt::AlignCenter);
    QPalette cyan = Label5->palette();
    cyan.setColor(QPalette::WindowText, QColor(0, 192, 192));
    Label5->setPalette(cyan);

    img_play = new HotSpot(QStringLiteral("img_play"), {33, 45, 33, 33}, this);
    img_stop = new HotSpot(QStringLiteral("img_stop"), {80, 45, 33, 34}, this);
    img_play->setCursor(HandCursor());
    img_stop->setCursor(HandCursor());
    img_play->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    img_stop->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // These two size themselves to their text.
    Label6 = makeLabel(QStringLiteral("Label6"), {136, 56, 36, 12}, QStringLiteral("无连接"), this);
    Label8 = makeLabel(QStringLiteral("Label8"), {208, 56, 30, 12}, QStringLiteral("00:00"), this);
    Label6->adjustSize();
    Label8->adjustSize();

    ButtonEx1 = LoadButtonEx1(this);
    ButtonEx1->setObjectName(QStringLiteral("ButtonEx1"));
    ButtonEx1->move(265, 27);
    ButtonEx1->setToolTip(QStringLiteral("频道切换"));

    voldot = new HotSpot(QStringLiteral("voldot"), {290, 55, 8, 12}, this);
    voldot->setPixmap(ResPixmap(QStringLiteral("voldot.png")));

    Image1 = new HotSpot(QStringLiteral("Image1"), {272, 80, 25, 17}, this);
    Image1->setCursor(HandCursor());
    Image1->setToolTip(QStringLiteral("关于Lumo网络电台"));
    Image4 = new HotSpot(QStringLiteral("Image4"), {304, 80, 17, 17}, this);
    Image4->setCursor(HandCursor());
    Image4->setToolTip(QStringLiteral("刷新"));

    WebBrowser1 = new LazyPageView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(16, 96, 321, 171);

    // The bottom pixel row.
    Line1 = new QWidget(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setGeometry(0, 280, 352, 1);
    Line1->setAutoFillBackground(true);
    QPalette line = Line1->palette();
    line.setColor(QPalette::Window, QColor(144, 195, 214));
    Line1->setPalette(line);

    // Picture sources beyond the visible area.
    P_b1 = makeLabel(QStringLiteral("P_b1"), {480, 216, 31, 27}, {}, this);
    P_b1->setPixmap(ResPixmap(QStringLiteral("play_lit.png")));
    P_b1->adjustSize();
    P_b2 = makeLabel(QStringLiteral("P_b2"), {480, 256, 29, 30}, {}, this);
    P_b2->setPixmap(ResPixmap(QStringLiteral("stop_lit.png")));
    P_b2->adjustSize();
    Picture1 = makeLabel(QStringLiteral("Picture1"), {480, 296, 0, 0}, {}, this);

    Timerini = new QTimer(this);
    Timerini->setObjectName(QStringLiteral("Timerini"));
    Timerini->setInterval(9000);
}

void Form1::paintEvent(QPaintEvent *)
{
    // The window spends most of its life hidden: its picture is read when it is first shown.
    if (background_.isNull())
        background_ = ResPixmap(QStringLiteral("form1_back.png"));
    QPainter painter(this);
    // Still null when the picture could not be read: a plain fill stands in, and the next paint
    // tries the file again.
    if (background_.isNull())
        painter.fillRect(rect(), QColor(46, 96, 140));
    else
        painter.drawPixmap(0, 0, background_); // the rows below 281 fall outside the window
}
