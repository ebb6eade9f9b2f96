#pragma once
// Loading a Windows cursor file (.cur) as a Qt cursor, hotspot included.
#include <QCursor>
#include <QString>
#include <optional>

// nullopt when the file is missing or not a readable cursor. On a screen of
// device pixel ratio 1.5 or more (ratio < 0: the application's), a 2x drawing
// beside the file (NAME@2x.cur) is used when there is one, so the cursor keeps
// its size and hot spot on the screen.
std::optional<QCursor> LoadCursorFromFile(const QString &path, qreal ratio = -1);

// The pointing hand over every clickable area: res/hand.cur, or the system's
// pointing hand without it.
QCursor HandCursor();
