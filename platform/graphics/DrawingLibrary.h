#pragma once
// The drawing and text libraries, opened when the first thing is drawn or
// measured. Linking them would load some thirty libraries into every process at
// start-up, and a run that never draws (a script that only waits, a process
// that only fetches) would pay for binding all of them. Calls go through the
// table: drawing().cairo_fill(cr).
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/base/RuntimeLibrary.h"

#define VORL_DRAWING_FUNCTIONS(X)                                                                                  \
    X(cairo_append_path) X(cairo_arc) X(cairo_arc_negative) X(cairo_clip) X(cairo_clip_extents) X(cairo_close_path) \
    X(cairo_copy_path) X(cairo_create) X(cairo_destroy) X(cairo_fill) X(cairo_font_options_create)                 \
    X(cairo_font_options_destroy) X(cairo_font_options_set_antialias) X(cairo_font_options_set_hint_metrics)       \
    X(cairo_font_options_set_hint_style) X(cairo_get_current_point) X(cairo_get_matrix) X(cairo_get_source) X(cairo_has_current_point) \
    X(cairo_identity_matrix) X(cairo_image_surface_create) X(cairo_image_surface_create_for_data) X(cairo_image_surface_get_data)           \
    X(cairo_image_surface_get_height) X(cairo_image_surface_get_stride) X(cairo_image_surface_get_width)           \
    X(cairo_line_to) X(cairo_matrix_init) X(cairo_matrix_init_scale) X(cairo_move_to) X(cairo_new_path)            \
    X(cairo_new_sub_path) X(cairo_paint) X(cairo_paint_with_alpha) X(cairo_path_destroy)                           \
    X(cairo_pattern_add_color_stop_rgba) X(cairo_pattern_create_for_surface) X(cairo_pattern_create_linear)        \
    X(cairo_pattern_destroy) X(cairo_pattern_set_extend) X(cairo_pattern_set_filter) X(cairo_pattern_set_matrix)   \
    X(cairo_pop_group_to_source) X(cairo_push_group) X(cairo_rectangle) X(cairo_restore) X(cairo_save)             \
    X(cairo_scale) X(cairo_set_line_width) X(cairo_set_operator) X(cairo_set_source) X(cairo_set_source_rgba)      \
    X(cairo_set_source_surface) X(cairo_stroke) X(cairo_surface_destroy) X(cairo_surface_flush) X(cairo_transform) \
    X(cairo_translate)                                                                                             \
    X(FcConfigAppFontAddFile) X(FcConfigCreate) X(FcConfigDestroy) X(FcConfigSetCurrent)                           \
    X(g_free) X(g_object_unref) X(g_unichar_ismark) X(g_unichar_isspace) X(g_utf8_get_char) X(g_utf8_make_valid)   \
    X(pango_cairo_context_set_font_options) X(pango_cairo_font_map_new_for_font_type)                              \
    X(pango_cairo_show_layout_line) X(pango_context_set_round_glyph_positions) X(pango_fc_font_map_set_config)     \
    X(pango_font_description_free) X(pango_font_description_get_size) X(pango_font_description_new)               \
    X(pango_font_description_set_absolute_size) X(pango_font_description_set_family)                              \
    X(pango_font_description_set_weight) X(pango_font_map_create_context) X(pango_layout_get_extents)              \
    X(pango_layout_get_iter) X(pango_layout_get_line_count) X(pango_layout_get_line_readonly)                      \
    X(pango_layout_get_text) X(pango_layout_get_width) X(pango_layout_iter_free) X(pango_layout_iter_get_baseline) \
    X(pango_layout_iter_get_line_extents) X(pango_layout_iter_get_line_readonly) X(pango_layout_iter_next_line)    \
    X(pango_layout_new) X(pango_layout_set_ellipsize) X(pango_layout_set_font_description)                        \
    X(pango_layout_set_height) X(pango_layout_set_text) X(pango_layout_set_width) X(pango_layout_set_wrap)

namespace platform::graphics {

struct DrawingFunctions {
    VORL_RUNTIME_FUNCTIONS(VORL_DRAWING_FUNCTIONS)
};

// Opens the libraries and looks every function up; a missing library or
// function ends the process with a message naming it, as a missing linked
// library would.
DrawingFunctions openDrawingFunctions();

inline const DrawingFunctions& drawing() {
    static const DrawingFunctions functions = openDrawingFunctions();
    return functions;
}

// The length in bytes of the UTF-8 sequence that starts with `lead` (1 for a
// stray continuation byte, as the text library counts it).
inline int utf8SequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    return lead < 0xFE ? 6 : 1;
}

// The character after the one at `p`.
inline const char* nextUtf8Char(const char* p) { return p + utf8SequenceLength(static_cast<unsigned char>(*p)); }

}  // namespace platform::graphics
