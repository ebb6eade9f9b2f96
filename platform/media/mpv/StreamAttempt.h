#pragma once
// One attempt to reach a channel's stream, as libmpv's playlist sees it: the
// entry made for the channel's address and, when that address serves a
// playlist (.m3u, .pls), the entries it names, tried in order until one plays.
//
// It keeps the attempt bounded whatever the playlists say: playlists nested at
// most MaxDepth deep, at most MaxAddresses addresses opened, none of them twice
// (a playlist naming itself, or two naming each other, is not fetched again).
// It also tells, once every entry has failed, whether asking again later could
// help.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QtGlobal>

class StreamAttempt {
public:
    static constexpr int MaxDepth = 3;      // playlists inside the address's playlist
    static constexpr int MaxAddresses = 10; // the address itself included

    enum class Verdict {
        Open,   // open it
        Skip,   // leave this entry out, go on with the next one
        GiveUp, // enough has been opened: end the attempt
    };

    // A new attempt, whose first entry is the channel's address.
    void begin(qint64 entry);
    void clear();
    bool owns(qint64 entry) const { return m_depth.contains(entry); }
    // No entry of the attempt is left to try.
    bool isEmpty() const { return m_depth.isEmpty(); }

    // Asked as libmpv is about to open `entry` at `address`.
    Verdict admit(qint64 entry, const QByteArray &address);
    // `entry` was a playlist: libmpv put the `count` entries it named, from
    // id `firstNamed` on, in its place.
    void redirected(qint64 entry, qint64 firstNamed, int count);
    // `entry` is over without having played; error is libmpv's (0: none, as for
    // an entry left out).
    void failed(qint64 entry, int error);
    // `entry` has opened: it alone stands for the attempt from now on.
    void keepOnly(qint64 entry);
    // Every entry failed in a way that asking again would not mend (nothing
    // in the stream to play); a station down, a refused connection or an
    // empty playlist may mend.
    bool unplayable() const { return m_unplayable && !m_mendable; }

private:
    QHash<qint64, int> m_depth; // entries left to try, and how deep in playlists each was named
    QSet<QByteArray> m_opened;  // addresses opened in this attempt
    bool m_unplayable = false;
    bool m_mendable = false;
};
