/*
 * Stateless helpers for the pop-up's slide, fade and click action, plus a fixed contact line.
 */
#include "schedule/NoticeLogic.h"

#include <algorithm>

QRect RevealBand(int edge, int width, int height)
{
    // With height 100, edge 30 leaves rows 30 to 99 and edge -5 all 100; std::max keeps clamp's
    // bounds in order.
    const int top = std::clamp(edge, 0, std::max(height, 0));
    return QRect(0, top, width, height - top);
}

QVector<int> FadeAlphas()
{
    QVector<int> alphas;
    for (int alpha = 255; alpha >= 10; alpha -= 10)
        alphas.append(alpha);
    return alphas;
}

PopupAction PopupAction::ForNoticeUrl(const QString &NoticeUrl)
{
    if (NoticeUrl == QLatin1String("play"))
        return Play();
    return {Kind::Open, NoticeUrl};
}

QString ContactText()
{
    return QStringLiteral("Lumo网络电台。QQ：") + QStringLiteral("800057866");
}
