#pragma once
// One attempt to reach a channel's stream: the channel's address and, when
// it answers with a playlist (.m3u, .pls), the addresses it names, tried in
// order (depth first) until one plays.
//
// It keeps the attempt bounded whatever the playlists say: playlists nested
// at most MaxDepth deep, at most MaxAddresses addresses opened, none of them
// twice (a playlist naming itself, or two naming each other, is not fetched
// again). It also tells, once every address has failed, whether asking again
// later could help, and how long a server asked to be left alone.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class StreamAttempt {
public:
    static constexpr int MaxDepth = 3;      // playlists inside the address's playlist
    static constexpr int MaxAddresses = 10; // the address itself included

    // A new attempt, whose first address is the channel's.
    void begin(const QString &address);
    void clear();

    // The next address to open, or nothing when the attempt is over (every
    // address tried, or as many opened as the bounds allow).
    std::optional<QString> next();
    // The address opened last was a playlist that named these.
    void named(const QStringList &entries);
    // The address opened last did not play; `mendable`: asking again later
    // may help (the station down, a refusal, an error page), unlike a stream
    // with nothing in it to play. laterMs: the server asked not to be asked
    // again before then (its Retry-After), 0 when it did not.
    void failed(bool mendable, int laterMs = 0);
    // Every address failed in a way that asking again would not mend.
    bool unplayable() const { return m_unplayable && !m_mendable; }
    // The longest any server of this attempt asked to wait, 0 if none did.
    int laterMs() const { return m_laterMs; }

private:
    struct Entry {
        QString address;
        int depth = 0;
    };
    QList<Entry> m_queue;   // addresses still to try, the next first
    QSet<QString> m_opened; // addresses opened in this attempt
    int m_depth = 0;        // how deep the address opened last was named
    bool m_unplayable = false;
    bool m_mendable = false;
    int m_laterMs = 0;
};
