// The program's first settings fetch on its own, for tests that kill it:
//   settings_start_helper URL FILE
// runs what start-up runs (leftovers of a killed transfer removed, then the
// first fetch and its status) and prints the status line.
#include "platform/download/CurlDownloader.h"
#include "settings/RemoteSettings.h"
#include "tests/settings/QuietLoad.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
struct Console : SettingsView, NoticeOfTheDay {
    void setStatus(const QString &text) override { std::printf("%s\n", text.toUtf8().constData()); }
    void navigateGuide(const QString &) override {}
    void offer(const QString &, const QString &, const QDateTime &, const QDate &) override {}
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    CurlDownloader downloader;
    Console console;
    QuietLoad quiet;
    RemoteSettings settings(quiet.services(downloader), console, console, QString::fromLocal8Bit(argv[1]),
                            QString::fromLocal8Bit(argv[2]), 1.0);
    settings.setBounds(std::chrono::minutes(5), std::chrono::minutes(5)); // killed long before
    settings.start([&] {
        std::fflush(stdout);
        app.exit(settings.SettingsReady() ? 0 : 1);
    });
    return app.exec();
}
