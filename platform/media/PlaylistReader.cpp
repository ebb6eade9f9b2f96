#include "platform/media/PlaylistReader.h"

#include "platform/base/ServerAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// A playlist names a few addresses; a longer one is read this far.
constexpr int kMaxEntries = 100;

QString entryAddress(const QString &entry, const QUrl &base)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return QString();
    const QUrl url(text, QUrl::StrictMode);
    // Only an address without a scheme is taken relative to the playlist's;
    // one with a scheme stands as written, and the check decides.
    const QString address = url.isRelative() && !text.contains(QLatin1Char(':'))
        ? base.resolved(url).toString(QUrl::FullyEncoded) : text;
    return ServerAddress(address, ServerAddressUse::Stream);
}

} // namespace

QStringList ReadPlaylist(const QByteArray &body, const QString &playlistAddress)
{
    const QUrl base(playlistAddress);
    // Stations write UTF-8 or Latin-1; addresses are ASCII either way.
    const QString text = QString::fromUtf8(body);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QStringList entries;
    bool pls = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.compare(QLatin1String("[playlist]"), Qt::CaseInsensitive) == 0) {
            pls = true;
            continue;
        }
        QString entry;
        if (pls) {
            // FileN=address; the other keys (TitleN, LengthN, Version) name no stream.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 4 && line.startsWith(QLatin1String("File"), Qt::CaseInsensitive))
                entry = line.mid(eq + 1);
        } else if (!line.startsWith(QLatin1Char('#'))) {
            entry = line;
        }
        const QString address = entryAddress(entry, base);
        if (!address.isEmpty())
            entries.append(address);
        if (entries.size() >= kMaxEntries)
            break;
    }
    return entries;
}
