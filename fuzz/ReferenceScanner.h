#pragma once
// The settings reader as it was before it kept the decoded file between keys:
// one open, decode and scan per key. The reader fuzz target checks that the
// reader of today answers every key exactly as this one does.
#include "settings/ReadSetting.h"

QString ReferenceReadSetting(const QString &path, const QString &section, const QString &key,
                             ReaderChannels &io);
