#include "platform/media/engine/GstPlugins.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace gstplugins {

// Loads one plugin of the system's GStreamer by its file name, once.
bool load(const char *name)
{
    static std::mutex mutex;
    static std::set<std::string> loaded;
    const std::lock_guard lock(mutex);
    if (loaded.count(name))
        return true;
    const std::string path = std::string(LUMO_GST_PLUGIN_DIR "/libgst") + name + ".so";
    GError *error = nullptr;
    GstPlugin *plugin = gst_plugin_load_file(path.c_str(), &error);
    if (!plugin) {
        g_warning("plugin %s not loaded: %s", name, error ? error->message : "?");
        g_clear_error(&error);
        return false;
    }
    gst_object_unref(plugin);
    loaded.insert(name);
    if (std::strcmp(name, "coreelements") == 0) {
        // Nothing the station names may read a local file or descriptor: an
        // address inside an HLS playlist becomes a source by its scheme, and
        // these are the only local ones among the elements loaded.
        GstRegistry *registry = gst_registry_get();
        for (const char *local : {"filesrc", "fdsrc"}) {
            if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, local)) {
                gst_registry_remove_feature(registry, feature);
                gst_object_unref(feature);
            }
        }
    }
    return true;
}

// The plugin that holds each element made here.
const char *pluginOf(const char *factory)
{
    static const std::pair<const char *, const char *> table[] = {
        {"souphttpsrc", "soup"},          {"typefind", "coreelements"},  {"queue", "coreelements"},
        {"fakesink", "coreelements"},     {"filesink", "coreelements"},  {"appsrc", "app"},
        {"hlsdemux", "hls"},              {"tsdemux", "mpegtsdemux"},    {"oggdemux", "ogg"},
        {"id3demux", "id3demux"},         {"wavparse", "wavparse"},      {"mpegaudioparse", "audioparsers"},
        {"aacparse", "audioparsers"},     {"mpg123audiodec", "mpg123"},  {"faad", "faad"},
        {"vorbisdec", "vorbis"},          {"opusdec", "opus"},           {"audioconvert", "audioconvert"},
        {"audioresample", "audioresample"}, {"volume", "volume"},        {"pulsesink", "pulseaudio"},
        {"alsasink", "alsa"},             {"wavenc", "wavenc"},          {"capsfilter", "coreelements"},
        {"decodebin3", "playback"},
    };
    for (const auto &[element, plugin] : table) {
        if (std::strcmp(element, factory) == 0)
            return plugin;
    }
    return nullptr;
}

GstElement *make(const char *factory)
{
    const char *plugin = pluginOf(factory);
    if (!plugin || !load(plugin))
        return nullptr;
    return gst_element_factory_make(factory, nullptr);
}

} // namespace gstplugins
