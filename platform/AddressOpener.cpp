/*
 * Hands addresses to the desktop. One from outside must pass isWebAddress before
 * openDownloadedAddress gives it to the opener.
 */
#include "AddressOpener.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopAddressOpener::openTrusted(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

bool isWebAddress(const QString &address)
{
    // A bare file name parses as a path, so its empty host refuses it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openDownloadedAddress(AddressOpener &opener, const QString &address)
{
    if (!isWebAddress(address))
        return false;
    opener.openTrusted(address.trimmed());
    return true;
}
