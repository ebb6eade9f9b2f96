/*
 * Reads the arguments from left to right and stops at the first one that settles the answer,
 * stepping over the toolkit's options together with their values. ReadCommandLine only builds the
 * answer and prints nothing. Answer then does the writing and hands back the exit code.
 */
#include "app/CommandLine.h"

#include "Version.h"

#include <cstdio>

namespace {
// QGuiApplication's and QApplication's own options, and whether each takes
// the next argument as its value; "-opt=value" is the same as "-opt value".
struct ToolkitOption {
    // Without its dashes; the match is case-sensitive.
    const char *name;
    bool takesValue;
};
constexpr ToolkitOption ToolkitOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true},
    {"reverse", false}, {"widgetcount", false},
};

const char Usage[] = "Usage: lumoplayer [--help] [--version]\n"
                     "A tray player for the Lumo radio station's two live channels.\n"
                     "It takes no arguments: it lives in the notification area, and starting it\n"
                     "while it runs brings its window forward.\n"
                     "\n"
                     "  -h, --help   show this help and end\n"
                     "  --version    show the version and end\n"
                     "\n"
                     "LUMO_DEBUG=1 lets its own and its libraries' messages through to the console.\n";

CommandLineAnswer Refuse(const QString &what)
{
    // No newline at the end here: Answer adds it for refusals, while the usage and version texts
    // carry their own.
    return {CommandLineAction::Refuse, QStringLiteral("lumoplayer: %1 (see 'lumoplayer --help')").arg(what), 2};
}
} // namespace

// Order matters: "--help --bogus" shows the help, "--bogus --help" is refused.
CommandLineAnswer ReadCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return {CommandLineAction::Help, QString::fromLatin1(Usage), 0};
        if (argument == QLatin1String("--version"))
            return {CommandLineAction::Version, QStringLiteral("lumoplayer %1\n").arg(QLatin1String(LumoVersion)), 0};
        // An empty argument has no dash either, so it is refused here too.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")
            || argument == QLatin1String("--"))
            return Refuse(QStringLiteral("takes no arguments: '%1'").arg(argument));
        // The toolkit's options, with one dash or two.
        const QString option = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const QString name = option.section(QLatin1Char('='), 0, 0);
        const ToolkitOption *known = nullptr;
        for (const ToolkitOption &candidate : ToolkitOptions)
            if (name == QLatin1String(candidate.name))
                known = &candidate;
        // A flag given a value, such as "-reverse=1", is refused as unknown.
        if (!known || (!known->takesValue && option.contains(QLatin1Char('='))))
            return Refuse(QStringLiteral("unknown option '%1'").arg(argument));
        if (known->takesValue && !option.contains(QLatin1Char('='))) {
            // Steps over the value unread: in "-platform --help" the second word is the platform's
            // value, not a request for help. With "-style" alone, i becomes 1, equal to the size,
            // and the option is refused.
            if (++i == arguments.size())
                return Refuse(QStringLiteral("option '%1' needs a value").arg(argument));
        }
    }
    return {};
}

int Answer(const CommandLineAnswer &answer)
{
    // Help and version also return 0, so the caller has to tell them from Run by the action.
    if (answer.action == CommandLineAction::Run)
        return 0;
    // Held in a variable so that the pointer given to fputs stays valid.
    const QByteArray text = answer.text.toLocal8Bit();
    std::FILE *to = answer.action == CommandLineAction::Refuse ? stderr : stdout;
    std::fputs(text.constData(), to);
    if (answer.action == CommandLineAction::Refuse)
        std::fputc('\n', to);
    std::fflush(to);
    return answer.exitCode;
}
