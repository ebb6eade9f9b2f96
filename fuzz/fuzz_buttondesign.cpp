// The button's saved-design reader on arbitrary text: the design file is
// read as the program reads ButtonEx1's (the size first, then every
// property), and the button is drawn in each of its states, so that the
// layout and raster rules run on whatever the design holds. Pictures are
// named relative to a folder holding the program's own pictures.
#include "controls/buttonex/ButtonEx.h"
#include "controls/buttonex/ButtonExFactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {
// Made once and never destroyed: the fuzzer ends the process from inside its
// own loop, and tearing the application down then only tests Qt's exit.
QApplication *g_app = nullptr;
QTemporaryDir *g_dir = nullptr;
int g_argc = 1;
char g_name[] = "fuzz_buttondesign";
char *g_argv[] = {g_name, nullptr};
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(g_argc, g_argv);
    g_dir = new QTemporaryDir();
    const QDir res(QStringLiteral(LUMO_RES_DIR));
    for (const QString &name : res.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files))
        QFile::copy(res.filePath(name), g_dir->filePath(name));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("fuzz.design"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            abort();
    }
    std::unique_ptr<ButtonEx> button(LoadButtonEx(nullptr, path));
    // A design may make the control as large as the host allows; drawing
    // hundreds of megapixels per input would only measure the allocator.
    if (button->width() <= 512 && button->height() <= 512) {
        for (int state = 0; state <= 3; ++state)
            button->DrawButton(state);
        button->grab();
    }
    return 0;
}
