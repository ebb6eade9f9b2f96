#pragma once
// Whether a downloaded file is the station's settings file at all. A web server
// in the way (a captive portal's login page, a proxy's error page sent as 200,
// an empty or truncated answer) hands over a complete transfer that is not one,
// and it must not replace the last good copy.
#include <QString>

// True when the file decodes as GB18030 without an invalid byte and a whole
// load of it (every key of section config and of the programme table, read
// exactly as the loader reads them) finds every key without the reader's
// question and converts every number and date. Text values may be empty, as
// the loader allows. Nothing is shown and nothing is asked.
bool IsSettingsFile(const QString &path);
