#include "shell/Form2.h"

#include "platform/desktop/AccessibleControls.h"
#include "platform/desktop/AddressOpener.h"
#include "platform/desktop/AppPaths.h"
#include "platform/desktop/CursorFile.h"
#include "platform/desktop/Fonts.h"
#include "platform/desktop/HotSpot.h"
#include "platform/desktop/Rounding.h"
#include "core/Station.h"
#include "Version.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char *const MailUser = "play@lumo.example";

// The introduction: the station's net-radio channel, its programmes and its
// listeners. The second paragraph starts on a new line with two blanks.
const char *const IntroText =
    "Lumo网络电台是Lumo广播电台开办的互联网音频频道，全天二十四小时不间断播出，"
    "以音乐、资讯和谈话节目为主，让各地的朋友随时能通过网络听到熟悉的声音。\n"
    "  电台每天早晨播出《清晨音乐厅》，为您送上轻松悠扬的乐曲；午间的《城市资讯》"
    "带来天气、交通和本地新闻；傍晚的《书香时光》由主持人为您朗读好书好文；"
    "深夜的《午夜心声》陪伴每一位晚归和失眠的朋友。我们热心的听众遍布全国各地和海外，"
    "有学生、上班族，也有退休在家的老人。欢迎您通过电子邮件或即时通讯与我们联系，"
    "说出您的心声，点播您最喜爱的歌曲，让我们一起分享生活中的快乐与感动！";

// The window's areas and labels take their own presses, so that they never
// reach the window behind (where a press closes it).
class HotLabel : public HotSpot {
public:
    HotLabel(const QString &name, const QRect &place, QWidget *parent) : HotSpot(name, place, parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFont(SansFont(9));
    }
};

// The introduction. The CJK face's own leading (18 pixels a line) would run
// the text past its box into the e-mail line, so it is laid out here line by
// line at 13 pixels, closer (never under 12) when it would not fit its box;
// the box runs into the e-mail line below, so the text is kept clear of it.
class IntroLabel final : public HotLabel {
public:
    using HotLabel::HotLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        std::vector<std::unique_ptr<QTextLayout>> paragraphs;
        int lines = 0;
        for (const QString &text : text().split(QLatin1Char('\n'))) {
            auto layout = std::make_unique<QTextLayout>(text, font());
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width());
                ++lines;
            }
            layout->endLayout();
            paragraphs.push_back(std::move(layout));
        }
        const int pitch = std::clamp(lines ? height() / lines : 13, 12, 13);

        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        int y = 0;
        for (const auto &layout : paragraphs) {
            const int first = y;
            for (int i = 0; i < layout->lineCount(); ++i, y += pitch)
                layout->lineAt(i).setPosition(QPointF(0, y - first));
            layout->draw(&p, QPointF(0, first));
        }
    }
};

void SetTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QPixmap Background()
{
    QPixmap back = ResPixmap(QStringLiteral("form2_back.jpg"));
    if (!back.isNull())
        return back;
    // Without its picture the window still reads: a dark banner over a blue field.
    back = QPixmap(297, 380);
    back.fill(QColor(24, 64, 144));
    QPainter p(&back);
    p.fillRect(0, 0, 297, 96, QColor(8, 24, 72));
    return back;
}

QIcon WindowIcon()
{
    QPixmap icon(ResFile(QStringLiteral("form2_icon.png")));
    if (icon.isNull()) {
        icon = QPixmap(16, 16);
        icon.fill(QColor(24, 64, 144));
        QPainter p(&icon);
        p.fillRect(3, 3, 3, 10, Qt::white);
        p.fillRect(3, 10, 9, 3, Qt::white);
    }
    // The designed 16 x 16 first; the same drawing at the sizes panels show
    // tray icons at, so that none of them has to enlarge the small one.
    QIcon all(icon);
    for (int size : {22, 24, 32, 44, 48, 64, 96}) {
        const QString file = ResFile(QStringLiteral("form2_icon_%1.png").arg(size));
        if (QFileInfo::exists(file))
            all.addFile(file, QSize(size, size));
    }
    return all;
}

} // namespace

Form2Loader::Form2Loader(AddressOpener &opener) : opener_(opener) {}

Form2Loader::~Form2Loader()
{
    delete loaded_.data();
}

Form2 *Form2Loader::Load()
{
    if (!Loaded()) {
        loaded_ = new Form2(*this);
        loaded_->Form_Load();
    }
    return loaded_;
}

Form2 *Form2Loader::Loaded() const
{
    return loaded_ && !loaded_->IsUnloaded() ? loaded_.data() : nullptr;
}

Form2::Form2(Form2Loader &loader)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , loader_(loader)
{
    // Top-level with no owner: a tool window hides with its owner, and the
    // main window is hidden most of the time. Tool keeps it off the taskbar.
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ABOUT US"));
    setFixedSize(WidthTwips / TwipsPerPixel, HeightTwips / TwipsPerPixel);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(SansFont(9));
    m_icon = WindowIcon();
    setWindowIcon(m_icon);
    setFocusPolicy(Qt::StrongFocus); // Escape closes it

    const QCursor hand = HandCursor();
    const QColor grey(224, 224, 224);

    auto *image1 = new HotLabel(QStringLiteral("Image1"), {48, 0, 201, 89}, this);
    image1->setCursor(hand);
    image1->setToolTip(QStringLiteral("欢迎登录Lumo网站"));
    image1->setAccessibleName(image1->toolTip());
    connect(image1, &HotSpot::MouseDown, this, &Form2::Image1_MouseDown); // any button

    auto *label1 = new IntroLabel(QStringLiteral("Label1"), {16, 104, 257, 185}, this);
    label1->setWordWrap(true);
    label1->setText(QString::fromUtf8(IntroText));
    SetTextColour(label1, grey);
    connect(label1, &HotSpot::Click, this, &Form2::Unload);

    auto *label3 = new HotLabel(QStringLiteral("Label3"), {24, 280, 169, 17}, this);
    label3->setText(QStringLiteral("E-mail: ") + MailAddress() + QLatin1Char('\n'));
    label3->setCursor(hand);
    SetTextColour(label3, grey);
    connect(label3, &HotSpot::Click, this, &Form2::Label3_Click);

    auto *label4 = new HotLabel(QStringLiteral("Label4"), {24, 296, 129, 17}, this);
    label4->setText(QStringLiteral("即时通讯: 86861234"));
    SetTextColour(label4, grey);

    auto *label2 = new HotLabel(QStringLiteral("Label2"), {120, 296, 153, 25}, this);
    label2->setText(QStringLiteral("LumoPLAYER  Alpha ") + QLatin1String(LumoVersion));
    // Flush right, clear of the messaging number that shares its line.
    label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(label2, QColor(192, 255, 255));

    // For the keyboard and a screen reader: a dialog whose banner and e-mail
    // line are links, and whose introduction is read as its text and, as a
    // click on it does, closes it. The introduction has the focus first, so
    // that a screen reader reads it as the window opens.
    Accessible::MarkWindow(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("关于Lumo网络电台"));
    image1->makeButton([this] { Image1_MouseDown(); }, QAccessible::Link);
    label1->setAccessibleDescription(QStringLiteral("按下即关闭"));
    label1->makeButton([this] { QMetaObject::invokeMethod(this, &Form2::Unload, Qt::QueuedConnection); },
                       QAccessible::StaticText);
    label3->makeButton([this] { Label3_Click(); }, QAccessible::Link);
    setTabOrder(label1, label3);
    setTabOrder(label3, image1);
    label1->setFocus(Qt::OtherFocusReason);
}

Form2::~Form2() = default;

QIcon Form2::TrayIcon() const { return m_icon; }
QString Form2::SiteAddress() { return QString::fromLatin1(StationSiteAddress); }
QString Form2::MailAddress() { return QString::fromLatin1(MailUser); }

QPoint Form2::CentredPosition(const QSize &screenPixels)
{
    return TwipsToPixels(CentredTwips(screenPixels.width() * double(TwipsPerPixel),
                                      screenPixels.height() * double(TwipsPerPixel), WidthTwips, HeightTwips));
}

void Form2::Form_Load()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(area.topLeft() + CentredPosition(area.size()));
}

void Form2::Unload()
{
    // Gone at once for everyone who asks; the object itself goes once the
    // event that closed it has been handled.
    if (unloaded_)
        return;
    unloaded_ = true;
    hide();
    deleteLater();
    if (QWidget *form1 = loader_.MainWindow())
        form1->setEnabled(true);
}

void Form2::Image1_MouseDown()
{
    loader_.Opener().openTrusted(SiteAddress());
}

void Form2::Label3_Click()
{
    loader_.Opener().openTrusted(QStringLiteral("mailto:") + MailAddress());
}

void Form2::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_back.isNull())
        m_back = Background(); // loaded hidden at start for its icon: the picture waits for a showing
    p.drawPixmap(rect(), m_back);
}

void Form2::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Unload();
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    // Escape is the keyboard's click on the background.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Unload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // Closed by the desktop (or the program at exit): unloaded like a click
    // on the background, so the main window never stays disabled.
    event->accept();
    if (!unloaded_)
        Unload();
}
