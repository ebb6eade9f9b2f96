/*
 * Turns a transfer's finished signal into a return value by running an event loop until it arrives
 * or time runs out.
 */
#include "tests/support/TransferWait.h"

#include <QSignalSpy>

std::optional<bool> WaitForTransfer(std::unique_ptr<Transfer> transfer, int timeoutMs)
{
    QSignalSpy ended(transfer.get(), &Transfer::finished);
    if (!ended.wait(timeoutMs))
        return std::nullopt;
    // The signal's first argument tells the result.
    return ended.first().first().toBool();
}

std::optional<bool> DownloadAndWait(Downloader &d, const QString &url, const QString &file,
                                    const Downloader::Options &options, int timeoutMs)
{
    return WaitForTransfer(d.start(url, file, options), timeoutMs);
}
