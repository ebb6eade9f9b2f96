/*
 * Screens an address in steps, blanks and length before parsing, then form, host and the schemes
 * listed for its use; a refusal at either step returns the empty string.
 */
#include "platform/base/ServerAddress.h"

#include <QUrl>

namespace {

bool allowedScheme(const QString &scheme, ServerAddressUse use)
{
    static const QStringList web{QStringLiteral("http"), QStringLiteral("https")};
    static const QStringList stream{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"),
                                    QStringLiteral("mmsh"), QStringLiteral("mmst"), QStringLiteral("rtmp"),
                                    QStringLiteral("rtsp")};
    return (use == ServerAddressUse::Stream ? stream : web).contains(scheme);
}

} // namespace

QString ServerAddress(const QString &address, ServerAddressUse use)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > MaxServerAddressLength)
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    // The host test is needed because a plain path such as /a/b parses as a valid URL.
    if (!url.isValid() || url.host().isEmpty() || !allowedScheme(url.scheme().toLower(), use))
        return QString();
    // The caller gets its own text back, not a form rewritten by QUrl.
    return trimmed;
}
