#pragma once
// Whether a downloaded file is the station's settings file at all. A web server
// in the way (a captive portal's login page, a proxy's error page sent as 200,
// an empty or truncated answer) hands over a complete transfer that is not one,
// and it must not replace the last good copy.
#include <QString>

#include <atomic>

// True when the file is text in the station's code page (936) and a load of it
// would find every key it reads: section config with its nine keys, num of
// section nb and, for a num that is a number, the five keys of each of its
// programmes, each found as the reader finds it, so that the load never has to
// ask. The values are left to the load, which ends at one it cannot convert.
// Reads and decodes the file once; nothing is shown and nothing is asked.
//
// Safe on any thread. False soon after *cancel becomes true.
bool IsSettingsFile(const QString &path, const std::atomic<bool> *cancel = nullptr);
