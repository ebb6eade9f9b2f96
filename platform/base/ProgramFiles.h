#pragma once
// Where the program's own files are: its helper programs (the sound engine,
// the settings download, the guide page's host), its plugins and pictures,
// all in the folder of the running program, wherever it was installed.
#include <QString>

// The folder that holds the running program file (links resolved). Found
// without asking Qt: a helper may be started before any application object.
QString ProgramFolder();
// The file `name` in ProgramFolder(): "lumoplayer-fetch", "plugins/...".
QString BesideProgram(const QString &name);
