/*
 * Passes addresses to the desktop through Qt; openTrusted does no checking itself, so downloaded
 * ones go through ServerAddress first.
 */
#include "platform/desktop/AddressOpener.h"

#include "platform/base/ServerAddress.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopAddressOpener::openTrusted(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

bool isWebAddress(const QString &address)
{
    return !ServerAddress(address, ServerAddressUse::WebPage).isEmpty();
}

bool openDownloadedAddress(AddressOpener &opener, const QString &address)
{
    const QString web = ServerAddress(address, ServerAddressUse::WebPage);
    if (web.isEmpty())
        return false;
    // Hands on the checked, trimmed text, not the raw argument.
    opener.openTrusted(web);
    return true;
}
