#pragma once
// Handing addresses to the desktop (browser, mail program). Never through a shell.
#include <QString>

class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // Opens the address as it is; for the program's own built-in addresses.
    virtual void openTrusted(const QString &address) = 0;
};

class DesktopAddressOpener final : public AddressOpener {
public:
    void openTrusted(const QString &address) override;
};

// True for an address from the station's server that may be opened as a web
// page (ServerAddress with ServerAddressUse::WebPage).
bool isWebAddress(const QString &address);

// Opens an address that came from outside (the settings file): web addresses
// only; anything else (local paths, file:, other schemes, empty) opens nothing.
// Returns whether it was handed on.
bool openDownloadedAddress(AddressOpener &opener, const QString &address);
