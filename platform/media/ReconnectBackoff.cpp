/*
 * Turns the failures in a row and one random draw into the next wait in milliseconds, which a
 * server's own request can only lengthen.
 */
#include "platform/media/ReconnectBackoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

ReconnectBackoff::ReconnectBackoff()
    : ReconnectBackoff([] { return QRandomGenerator::global()->generateDouble(); })
{
}

ReconnectBackoff::ReconnectBackoff(Random random)
    : m_random(std::move(random))
{
}

int ReconnectBackoff::stepMs(int failures)
{
    return StepsMs[std::size_t(std::clamp<int>(failures, 0, int(StepsMs.size()) - 1))];
}

int ReconnectBackoff::failed(int laterMs)
{
    const double step = stepMs(m_failures);
    // Stopping at 4 keeps the count from overflowing.
    if (m_failures < int(StepsMs.size()))
        ++m_failures;
    const double part = std::clamp(m_random(), 0.0, 1.0);
    // A first failure with a draw of 0.5 waits 4000 * 0.625 = 2500 ms.
    int wait = int(std::lround(step * (LeastPart + (1.0 - LeastPart) * part)));
    if (laterMs > 0) {
        const double later = std::min(laterMs, MaxLaterMs);
        wait = std::max(wait, int(std::lround(std::min<double>(later * (1.0 + part / 4.0), MaxLaterMs))));
    }
    return wait;
}
