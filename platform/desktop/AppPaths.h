#pragma once
// Where the player finds its files.
#include <QPixmap>
#include <QString>

// The folder that holds the program file.
QString AppFolder();
// The pictures and cursors the program loads: "res" beside the program (the
// installed program keeps its folder too, and is linked onto the PATH).
QString ResFolder();
// A file in ResFolder().
QString ResFile(const QString &name);
// A picture from ResFolder(): on a screen with twice the pixels (or more) its
// NAME@2x.EXT drawing when there is one, so windows stay sharp at the same
// size in the layout's pixels. A null pixmap when neither can be read.
QPixmap ResPixmap(const QString &name);
// Where the downloaded settings copy is kept: the user's data folder for the
// application (the program's own folder is not writable once installed).
// Created when missing.
QString DataFolder();
