/*
 * Two records bound an attempt: the depth map loses entries as they fail or give way to the ones
 * they name, while the address set only grows until clear().
 */
#include "platform/media/mpv/StreamAttempt.h"

#include <mpv/client.h>

void StreamAttempt::begin(qint64 entry)
{
    clear();
    m_depth.insert(entry, 0);
}

void StreamAttempt::clear()
{
    m_depth.clear();
    m_opened.clear();
    m_unplayable = false;
    m_mendable = false;
}

StreamAttempt::Verdict StreamAttempt::admit(qint64 entry, const QByteArray &address)
{
    const auto depth = m_depth.constFind(entry);
    // An entry at depth 3 still opens; those its playlist names get depth 4 and are skipped. A
    // skipped entry stays in the map until failed() or keepOnly() drops it.
    if (depth == m_depth.cend() || *depth > MaxDepth || m_opened.contains(address))
        return Verdict::Skip;
    if (m_opened.size() >= MaxAddresses)
        return Verdict::GiveUp;
    m_opened.insert(address);
    return Verdict::Open;
}

void StreamAttempt::redirected(qint64 entry, qint64 firstNamed, int count)
{
    const auto depth = m_depth.constFind(entry);
    if (depth == m_depth.cend())
        return;
    // Copied first, because the erase invalidates the iterator.
    const int named = *depth + 1;
    m_depth.erase(depth);
    for (int i = 0; i < count; ++i)
        m_depth.insert(firstNamed + i, named);
}

void StreamAttempt::failed(qint64 entry, int error)
{
    if (!m_depth.remove(entry))
        return;
    if (error == MPV_ERROR_NOTHING_TO_PLAY || error == MPV_ERROR_UNSUPPORTED)
        m_unplayable = true;
    else
        m_mendable = true;
}

void StreamAttempt::keepOnly(qint64 entry)
{
    const int depth = m_depth.value(entry, 0);
    m_depth.clear();
    m_depth.insert(entry, depth);
}
