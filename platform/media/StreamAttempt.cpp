/*
 * Walks a queue of addresses depth first: next() hands one out, then named() puts a playlist's
 * entries at the front or failed() records why it did not play.
 */
#include "platform/media/StreamAttempt.h"

#include <algorithm>

void StreamAttempt::begin(const QString &address)
{
    clear();
    m_queue.append({address, 0});
}

void StreamAttempt::clear()
{
    m_queue.clear();
    m_opened.clear();
    m_depth = 0;
    m_unplayable = false;
    m_mendable = false;
    m_laterMs = 0;
}

std::optional<QString> StreamAttempt::next()
{
    while (!m_queue.isEmpty()) {
        const Entry entry = m_queue.takeFirst();
        if (entry.depth > MaxDepth || m_opened.contains(entry.address))
            continue;
        if (m_opened.size() >= MaxAddresses) {
            m_queue.clear();
            break;
        }
        m_opened.insert(entry.address);
        m_depth = entry.depth;
        return entry.address;
    }
    return std::nullopt;
}

void StreamAttempt::named(const QStringList &entries)
{
    if (entries.isEmpty())
        m_mendable = true; // an empty playlist may fill again
    QList<Entry> named;
    for (const QString &address : entries)
        named.append({address, m_depth + 1});
    // Entries go before what still waits: with B queued, a playlist naming X and Y leaves X, Y, B.
    m_queue = named + m_queue;
}

void StreamAttempt::failed(bool mendable, int laterMs)
{
    m_laterMs = std::max(m_laterMs, laterMs);
    // Both flags may end up set; one mendable failure is then enough to keep unplayable() false.
    if (mendable)
        m_mendable = true;
    else
        m_unplayable = true;
}
