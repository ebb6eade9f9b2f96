#include "playback/fmenu.h"

#include <QAction>
#include <QMenu>

#include "platform/AppPaths.h"

fmenu::fmenu(PlayerState &state, FmenuHost &host, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_host(host)
    , m_menu(new QMenu(QStringLiteral("lumo"), this))
    , m_channel(new QMenu(QStringLiteral("频道"), this))
{
    setObjectName(QStringLiteral("fmenu"));
    m_menu->setObjectName(QStringLiteral("menu"));
    m_channel->setObjectName(QStringLiteral("channel"));

    addItem(m_menu, "about", QStringLiteral("关于"), &fmenu::about_Click);
    addItem(m_menu, "stopb", QStringLiteral("停止"), &fmenu::stopb_Click);
    addItem(m_menu, "playb", QStringLiteral("播放"), &fmenu::playb_Click);
    addItem(m_menu, "openb", QStringLiteral("显示"), &fmenu::openb_Click);
    addItem(m_menu, "unloadb", QStringLiteral("退出"), &fmenu::unloadb_Click);

    addItem(m_channel, "wldt", QStringLiteral("网络电台"), &fmenu::wldt_Click);
    addItem(m_channel, "tpgb", QStringLiteral("调频广播"), &fmenu::tpgb_Click);
}

QAction *fmenu::addItem(QMenu *to, const char *name, const QString &caption, void (fmenu::*handler)())
{
    QAction *item = to->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, handler);
    return item;
}

void fmenu::switchChannel(const QString &skinUp, const QString &skinOver, const QString &tip,
                          const QString &streamUrl)
{
    m_host.setChannelSkins(ResFile(skinUp), ResFile(skinOver));
    m_host.setChannelToolTip(tip);
    m_state.CurrentStreamUrl = streamUrl;
    // Stop first (a no-op when nothing was requested), so that the chosen
    // channel always ends up playing, even when it was already current.
    m_host.img_stop_MouseDown(0, 0, 0, 0);
    m_host.img_play_MouseDown(0, 0, 0, 0);
}

void fmenu::tpgb_Click()
{
    switchChannel(QStringLiteral("tpgb1.jpg"), QStringLiteral("tpgb2.jpg"),
                  QStringLiteral("当前频道:调频广播"), m_state.FmStreamUrl);
}

void fmenu::wldt_Click()
{
    switchChannel(QStringLiteral("wldt1.jpg"), QStringLiteral("wldt2.jpg"),
                  QStringLiteral("当前频道:网络电台"), m_state.NetStreamUrl);
}

void fmenu::about_Click()
{
    m_host.showAbout();
}

void fmenu::stopb_Click()
{
    m_host.img_stop_MouseDown(0, 0, 0, 0);
}

void fmenu::playb_Click()
{
    m_host.img_play_MouseDown(0, 0, 0, 0);
}

void fmenu::openb_Click()
{
    m_host.showMainWindow();
}

void fmenu::unloadb_Click()
{
    m_host.exitProgram();
}
