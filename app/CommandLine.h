#pragma once
// What the command line asks of the player. It takes no arguments for its
// work; --help and --version answer on the console and end, before anything
// starts and without a word to a copy already running, and anything else it
// does not know is refused with one line and exit status 2. The toolkit's own
// options (-platform, -style, -session from a session manager's restart...)
// are left for the toolkit, as every Qt program takes them.
#include <QString>
#include <QStringList>

enum class CommandLineAction { Run, Help, Version, Refuse };

struct CommandLineAnswer {
    CommandLineAction action = CommandLineAction::Run;
    QString text;     // what to print: the usage, the version, or the one-line refusal
    int exitCode = 0; // when it does not run: 0, or 2 for a refusal
};

// `arguments` without the program's own name.
CommandLineAnswer ReadCommandLine(const QStringList &arguments);

// Prints the answer (usage and version on standard output, a refusal on
// standard error) and returns its exit code; nothing for Run.
int Answer(const CommandLineAnswer &answer);
