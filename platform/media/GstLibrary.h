#pragma once
// GStreamer, opened at the first playback: a run that never plays never loads
// it. Include this after every other header of the file: from here on the
// library's function names call through the table. Only real functions are
// listed; the headers' inline helpers (gst_caps_unref and the like) are not
// used, their plain forms are (gst_mini_object_unref).
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <optional>
#include <string>

#define VORL_GST_FUNCTIONS(X)                                                                                      \
    X(gst_init_check) X(gst_element_factory_make) X(gst_pipeline_new) X(gst_bin_add) X(gst_element_link)             \
    X(gst_element_link_many) X(gst_element_set_state) X(gst_element_get_state) X(gst_element_get_bus)               \
    X(gst_element_get_static_pad) X(gst_element_sync_state_with_parent) X(gst_element_seek_simple)                  \
    X(gst_element_query_duration) X(gst_bus_set_sync_handler) X(gst_bus_timed_pop_filtered) X(gst_object_unref)     \
    X(gst_mini_object_unref) X(gst_pad_get_current_caps) X(gst_pad_query_caps) X(gst_pad_link) X(gst_pad_is_linked) \
    X(gst_caps_get_structure) X(gst_caps_from_string) X(gst_structure_get_name) X(gst_structure_get_int)            \
    X(gst_message_parse_error) X(gst_stream_error_quark) X(gst_core_error_quark) X(gst_sample_get_buffer) X(gst_sample_get_caps)           \
    X(gst_buffer_map) X(gst_buffer_unmap) X(gst_buffer_new_allocate) X(gst_buffer_fill) X(gst_parse_launch)        \
    X(gst_bin_get_by_name) X(gst_app_sink_set_callbacks) X(gst_app_sink_pull_sample) X(gst_app_src_set_callbacks)  \
    X(gst_app_src_push_buffer) X(gst_app_src_end_of_stream) X(gst_app_src_set_size) X(gst_app_src_set_stream_type) \
    X(g_object_set) X(g_signal_connect_data) X(g_error_free) X(g_free) X(g_str_has_prefix)

namespace platform::media {

struct GstLibrary {
#define VORL_GST_POINTER(name) decltype(&::name) name = nullptr;
    VORL_GST_FUNCTIONS(VORL_GST_POINTER)
#undef VORL_GST_POINTER
    // Why GStreamer cannot be used (a library or function missing, init failed).
    std::optional<std::string> problem;
};

// Opens and initialises GStreamer once; later calls return the same table.
const GstLibrary& gstLibrary();
// Whether gstLibrary() was called in this process.
bool gstOpened();

}  // namespace platform::media

#ifndef VORL_GST_LIBRARY_DEFINITION
#define gst_init_check (::platform::media::gstLibrary().gst_init_check)
#define gst_element_factory_make (::platform::media::gstLibrary().gst_element_factory_make)
#define gst_pipeline_new (::platform::media::gstLibrary().gst_pipeline_new)
#define gst_bin_add (::platform::media::gstLibrary().gst_bin_add)
#define gst_element_link (::platform::media::gstLibrary().gst_element_link)
#define gst_element_link_many (::platform::media::gstLibrary().gst_element_link_many)
#define gst_element_set_state (::platform::media::gstLibrary().gst_element_set_state)
#define gst_element_get_state (::platform::media::gstLibrary().gst_element_get_state)
#define gst_element_get_bus (::platform::media::gstLibrary().gst_element_get_bus)
#define gst_element_get_static_pad (::platform::media::gstLibrary().gst_element_get_static_pad)
#define gst_element_sync_state_with_parent (::platform::media::gstLibrary().gst_element_sync_state_with_parent)
#define gst_element_seek_simple (::platform::media::gstLibrary().gst_element_seek_simple)
#define gst_element_query_duration (::platform::media::gstLibrary().gst_element_query_duration)
#define gst_bus_set_sync_handler (::platform::media::gstLibrary().gst_bus_set_sync_handler)
#define gst_bus_timed_pop_filtered (::platform::media::gstLibrary().gst_bus_timed_pop_filtered)
#define gst_object_unref (::platform::media::gstLibrary().gst_object_unref)
#define gst_mini_object_unref (::platform::media::gstLibrary().gst_mini_object_unref)
#define gst_pad_get_current_caps (::platform::media::gstLibrary().gst_pad_get_current_caps)
#define gst_pad_query_caps (::platform::media::gstLibrary().gst_pad_query_caps)
#define gst_pad_link (::platform::media::gstLibrary().gst_pad_link)
#define gst_pad_is_linked (::platform::media::gstLibrary().gst_pad_is_linked)
#define gst_caps_get_structure (::platform::media::gstLibrary().gst_caps_get_structure)
#define gst_caps_from_string (::platform::media::gstLibrary().gst_caps_from_string)
#define gst_structure_get_name (::platform::media::gstLibrary().gst_structure_get_name)
#define gst_structure_get_int (::platform::media::gstLibrary().gst_structure_get_int)
#define gst_message_parse_error (::platform::media::gstLibrary().gst_message_parse_error)
#define gst_stream_error_quark (::platform::media::gstLibrary().gst_stream_error_quark)
#define gst_core_error_quark (::platform::media::gstLibrary().gst_core_error_quark)
#define gst_sample_get_buffer (::platform::media::gstLibrary().gst_sample_get_buffer)
#define gst_sample_get_caps (::platform::media::gstLibrary().gst_sample_get_caps)
#define gst_buffer_map (::platform::media::gstLibrary().gst_buffer_map)
#define gst_buffer_unmap (::platform::media::gstLibrary().gst_buffer_unmap)
#define gst_buffer_new_allocate (::platform::media::gstLibrary().gst_buffer_new_allocate)
#define gst_buffer_fill (::platform::media::gstLibrary().gst_buffer_fill)
#define gst_parse_launch (::platform::media::gstLibrary().gst_parse_launch)
#define gst_bin_get_by_name (::platform::media::gstLibrary().gst_bin_get_by_name)
#define gst_app_sink_set_callbacks (::platform::media::gstLibrary().gst_app_sink_set_callbacks)
#define gst_app_sink_pull_sample (::platform::media::gstLibrary().gst_app_sink_pull_sample)
#define gst_app_src_set_callbacks (::platform::media::gstLibrary().gst_app_src_set_callbacks)
#define gst_app_src_push_buffer (::platform::media::gstLibrary().gst_app_src_push_buffer)
#define gst_app_src_end_of_stream (::platform::media::gstLibrary().gst_app_src_end_of_stream)
#define gst_app_src_set_size (::platform::media::gstLibrary().gst_app_src_set_size)
#define gst_app_src_set_stream_type (::platform::media::gstLibrary().gst_app_src_set_stream_type)
#define g_object_set (::platform::media::gstLibrary().g_object_set)
#define g_signal_connect_data (::platform::media::gstLibrary().g_signal_connect_data)
#define g_error_free (::platform::media::gstLibrary().g_error_free)
#define g_free (::platform::media::gstLibrary().g_free)
#define g_str_has_prefix (::platform::media::gstLibrary().g_str_has_prefix)
#endif
