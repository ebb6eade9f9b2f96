/*
 * Builds two pop-up menus once, in the constructor, and turns each chosen item into one call on
 * the playback controller or on the host. It keeps no playback state of its own. Both are held by
 * reference, so they must outlive this widget.
 */
#include "playback/fmenu.h"

#include <QAction>
#include <QMenu>

#include "playback/PlaybackController.h"

// Both menus are children of this widget, so Qt deletes them together with it.
fmenu::fmenu(PlaybackController &playback, FmenuHost &host, QWidget *parent)
    : QWidget(parent)
    , m_playback(playback)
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

// Items appear in the order they are added. The menu `to` owns the action; triggered's bool
// argument is dropped because the handlers take none.
QAction *fmenu::addItem(QMenu *to, const char *name, const QString &caption, void (fmenu::*handler)())
{
    QAction *item = to->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, handler);
    return item;
}

void fmenu::tpgb_Click()
{
    m_playback.chooseChannel(Channel::Fm);
}

void fmenu::wldt_Click()
{
    m_playback.chooseChannel(Channel::Net);
}

void fmenu::about_Click()
{
    m_host.showAbout();
}

void fmenu::stopb_Click()
{
    m_playback.stop();
}

// Changes nothing while a play request already stands, unlike the channel items, which restart the
// stream.
void fmenu::playb_Click()
{
    m_playback.play();
}

void fmenu::openb_Click()
{
    m_host.showMainWindow();
}

void fmenu::unloadb_Click()
{
    m_host.exitProgram();
}
