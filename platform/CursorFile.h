#pragma once
// Loading a Windows cursor file (.cur) as a Qt cursor, hotspot included.
#include <QCursor>
#include <QString>
#include <optional>

// nullopt when the file is missing or not a readable cursor.
std::optional<QCursor> LoadCursorFromFile(const QString &path);

// The pointing hand over every clickable area: res/hand.cur, or the system's
// pointing hand without it.
QCursor HandCursor();
