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

// True for an absolute http or https address with a host. Addresses that come
// from the station's server are opened only when this holds.
bool isWebAddress(const QString &address);

// Opens an address that came from outside (the settings file): web addresses
// only; anything else (local paths, file:, other schemes, empty) opens nothing.
// Returns whether it was handed on.
bool openDownloadedAddress(AddressOpener &opener, const QString &address);
