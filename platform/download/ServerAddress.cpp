/*
 * Trims an address and returns that text, not a normalized form, if it parses strictly with a host
 * and a scheme allowed for its use; otherwise returns an empty string.
 */
#include "platform/download/ServerAddress.h"

#include "platform/download/StreamSchemes.h"

#include <QUrl>

namespace {

bool allowedScheme(const QString &scheme, ServerAddressUse use)
{
    // A stream's schemes are the ones the sound engine plays.
    if (use == ServerAddressUse::Stream)
        return streamschemes::isStreamScheme(scheme.toStdString());
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString ServerAddress(const QString &address, ServerAddressUse use)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > MaxServerAddressLength)
        return QString();
    // Strict parsing refuses what tolerant parsing would repair, such as a space inside the path.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !allowedScheme(url.scheme().toLower(), use))
        return QString();
    return trimmed;
}
