#pragma once
// The station's texts are Chinese; in a C locale Qt would pick Japanese glyph
// shapes for Han characters, so the Simplified Chinese faces are named outright:
// Noto's CJK faces, then the other Simplified Chinese faces Debian has.
#include <QFont>

// The face asked for as 宋体 (a Song face).
QFont SongFont(double pointSize);
// Every other text.
QFont SansFont(double pointSize);
// Maps a Windows face name to the installed face that stands in for it.
QString MapFaceName(const QString &face);
