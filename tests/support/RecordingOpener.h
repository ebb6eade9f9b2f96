#pragma once
// Records the addresses handed to the desktop instead of starting a browser.
#include "platform/desktop/AddressOpener.h"

#include <QStringList>

class RecordingOpener final : public AddressOpener {
public:
    QStringList opened;
    void openTrusted(const QString &address) override { opened.append(address); }
};
