#pragma once
// The engine's GStreamer plugins, loaded one by one by file name from the
// system's plugin folder as a stream needs them: never the registry's scan of
// every plugin installed, which would cost the engine time and memory for
// plugins a radio stream never uses.
#include <gst/gst.h>

namespace gstplugins {

// Loads one plugin (its file libgstNAME.so), once; false when it cannot be loaded.
bool load(const char *name);
// The plugin that holds an element made here; nullptr for one of no plugin we load.
const char *pluginOf(const char *factory);
// An element of one of those plugins, its plugin loaded first; nullptr when it cannot be made.
GstElement *make(const char *factory);

} // namespace gstplugins
