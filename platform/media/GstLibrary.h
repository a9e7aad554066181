#pragma once
// GStreamer, opened at the first playback: a run that never plays never loads
// it. Calls go through the table: gst().gst_element_set_state(...). Only real
// functions are listed; the headers' inline helpers (gst_caps_unref and the
// like) are not used, their plain forms are (gst_mini_object_unref).
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/pbutils/descriptions.h>

#include <optional>

#include "platform/base/RuntimeLibrary.h"
#include "platform/media/MediaError.h"

#define VORL_GST_FUNCTIONS(X)                                                                                      \
    X(gst_init_check) X(gst_element_factory_make) X(gst_pipeline_new) X(gst_bin_add) X(gst_element_link)             \
    X(gst_element_link_many) X(gst_element_set_state) X(gst_element_get_state) X(gst_element_get_bus)               \
    X(gst_element_get_static_pad) X(gst_element_sync_state_with_parent) X(gst_element_seek_simple)                  \
    X(gst_element_query_duration) X(gst_bus_set_sync_handler) X(gst_bus_timed_pop_filtered) X(gst_object_unref)     \
    X(gst_object_ref_sink) X(g_object_weak_ref) X(gst_element_get_factory) X(gst_element_factory_get_metadata)      \
    X(gst_pad_add_probe) X(gst_event_parse_caps) X(gst_buffer_extract) X(gst_message_get_structure)                 \
    X(gst_structure_has_name) X(gst_structure_get_string) X(gst_structure_get_value) X(gst_value_get_caps)          \
    X(gst_pb_utils_get_codec_description)                                                                          \
    X(gst_mini_object_unref) X(gst_pad_get_current_caps) X(gst_pad_query_caps) X(gst_pad_link) X(gst_pad_is_linked) \
    X(gst_caps_get_structure) X(gst_caps_from_string) X(gst_structure_get_name) X(gst_structure_get_int)            \
    X(gst_message_parse_error) X(gst_stream_error_quark) X(gst_core_error_quark) X(gst_sample_get_buffer) X(gst_sample_get_caps)           \
    X(gst_buffer_map) X(gst_buffer_unmap) X(gst_buffer_new_allocate) X(gst_buffer_fill) X(gst_parse_launch)        \
    X(gst_bin_get_by_name) X(gst_app_sink_set_callbacks) X(gst_app_sink_pull_sample) X(gst_app_src_set_callbacks)  \
    X(gst_app_src_push_buffer) X(gst_app_src_end_of_stream) X(gst_app_src_set_size) X(gst_app_src_set_stream_type) \
    X(g_object_set) X(g_signal_connect_data) X(g_error_free) X(g_free) X(g_str_has_prefix)

namespace platform::media {

struct GstFunctions {
    VORL_RUNTIME_FUNCTIONS(VORL_GST_FUNCTIONS)
};

// Opens and initialises GStreamer at the first call of either; later calls
// answer from that. The table is for use only while gstProblem() is none.
const GstFunctions& gst();
// Why GStreamer cannot be used (a library or function missing, it did not start).
const std::optional<MediaError>& gstProblem();
// Whether GStreamer was opened in this process.
bool gstOpened();

}  // namespace platform::media
