#pragma once
// A normal run says nothing on the console: the toolkit's notices, the web
// engine's start-up report and its browser's log, and what the libraries the
// program loads print on their own (the sound libraries on a machine with no
// sound device) stay quiet unless the user asks for them with LUMO_DEBUG=1,
// which also turns on the player's own. Only the program's last words still
// reach the console as it ends abnormally: a fatal message, under the
// program's name, or an exception nobody caught.
void QuietConsole(const char *program);
