#pragma once
// A normal run says nothing on the console: the toolkit's notices, the web
// engine's start-up report and its browser's log stay quiet unless the user
// asks for them with LUMO_DEBUG=1, which also turns on the player's own. Only a
// fatal message still prints, under the program's name, as the program ends.
void QuietConsole(const char *program);
