/*
 * Packs a note's kind, value and bytes into a named structure and unpacks them at the other end,
 * so field names and types must match in both functions.
 */
#include "platform/media/engine/PipelineNote.h"

namespace {
constexpr const char *kName = "lumo-note";
}

void postNote(GstElement *pipeline, PipelineNote note, const std::string &bytes, gint64 value)
{
    GstStructure *s = gst_structure_new(kName, "kind", G_TYPE_INT, int(note), "value", G_TYPE_INT64, value, nullptr);
    if (!bytes.empty()) {
        GBytes *data = g_bytes_new(bytes.data(), bytes.size());
        gst_structure_set(s, "bytes", G_TYPE_BYTES, data, nullptr);
        g_bytes_unref(data);
    }
    // The message takes over the structure and the post the message, so neither is freed here.
    gst_element_post_message(pipeline, gst_message_new_application(GST_OBJECT(pipeline), s));
}

bool readNote(GstMessage *message, PipelineNote &note, std::string &bytes, gint64 &value)
{
    const GstStructure *s = gst_message_get_structure(message);
    int kind = 0;
    if (!s || !gst_structure_has_name(s, kName) || !gst_structure_get_int(s, "kind", &kind))
        return false;
    note = PipelineNote(kind);
    gst_structure_get_int64(s, "value", &value);
    // Empty bytes were never packed; the caller's string then keeps what it held.
    if (const GValue *held = gst_structure_get_value(s, "bytes")) {
        gsize size = 0;
        const auto *raw = static_cast<const char *>(g_bytes_get_data(static_cast<GBytes *>(g_value_get_boxed(held)), &size));
        bytes.assign(raw, size);
    }
    return true;
}
