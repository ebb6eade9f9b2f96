/*
 * Finds the FFmpeg module by the path of the running executable, loads it on the first call, and
 * has the factory it exports build each feed.
 */
#include "platform/media/engine/FfmpegFeed.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

FfmpegFeed *FfmpegFeed::create(const std::string &url, GstElement *appsrc, Listener listener)
{
    // The module sits in the plugins folder beside this program.
    static void *module = [] {
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return static_cast<void *>(nullptr);
        std::string dir(self, std::size_t(n));
        dir.erase(dir.rfind('/'));
        void *handle = ::dlopen((dir + "/plugins/liblumo_ffmpegfeed.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            g_warning("%s", ::dlerror());
        return handle;
    }();
    // The static is set once, so a failed load is remembered too: later calls return nullptr
    // without trying again.
    if (!module)
        return nullptr;
    auto *make = reinterpret_cast<decltype(&lumo_make_ffmpeg_feed)>(::dlsym(module, "lumo_make_ffmpeg_feed"));
    return make ? make(url.c_str(), appsrc, &listener) : nullptr;
}
