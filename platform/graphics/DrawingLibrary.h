#pragma once
// The drawing and text libraries, opened when the first thing is drawn or
// measured. Linking them would load some thirty libraries into every process at
// start-up, and a run that never draws (a script that only waits, a process
// that only fetches) would pay for binding all of them.
//
// Include this after every other header of the file: from here on the library's
// function names call through the table, so the drawing code reads as plain
// calls into the libraries.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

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

struct DrawingLibrary {
#define VORL_DRAWING_POINTER(name) decltype(&::name) name = nullptr;
    VORL_DRAWING_FUNCTIONS(VORL_DRAWING_POINTER)
#undef VORL_DRAWING_POINTER

    // Opens the libraries and looks every function up; a missing library or
    // function ends the process with a message naming it, as a missing linked
    // library would.
    static DrawingLibrary open();
};

inline const DrawingLibrary& drawingLibrary() {
    static const DrawingLibrary library = DrawingLibrary::open();
    return library;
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

}  // namespace platform::graphics

#ifndef VORL_DRAWING_LIBRARY_DEFINITION
#define cairo_append_path (::platform::graphics::drawingLibrary().cairo_append_path)
#define cairo_arc (::platform::graphics::drawingLibrary().cairo_arc)
#define cairo_arc_negative (::platform::graphics::drawingLibrary().cairo_arc_negative)
#define cairo_clip (::platform::graphics::drawingLibrary().cairo_clip)
#define cairo_clip_extents (::platform::graphics::drawingLibrary().cairo_clip_extents)
#define cairo_close_path (::platform::graphics::drawingLibrary().cairo_close_path)
#define cairo_copy_path (::platform::graphics::drawingLibrary().cairo_copy_path)
#define cairo_create (::platform::graphics::drawingLibrary().cairo_create)
#define cairo_destroy (::platform::graphics::drawingLibrary().cairo_destroy)
#define cairo_fill (::platform::graphics::drawingLibrary().cairo_fill)
#define cairo_font_options_create (::platform::graphics::drawingLibrary().cairo_font_options_create)
#define cairo_font_options_destroy (::platform::graphics::drawingLibrary().cairo_font_options_destroy)
#define cairo_font_options_set_antialias (::platform::graphics::drawingLibrary().cairo_font_options_set_antialias)
#define cairo_font_options_set_hint_metrics (::platform::graphics::drawingLibrary().cairo_font_options_set_hint_metrics)
#define cairo_font_options_set_hint_style (::platform::graphics::drawingLibrary().cairo_font_options_set_hint_style)
#define cairo_get_current_point (::platform::graphics::drawingLibrary().cairo_get_current_point)
#define cairo_get_matrix (::platform::graphics::drawingLibrary().cairo_get_matrix)
#define cairo_get_source (::platform::graphics::drawingLibrary().cairo_get_source)
#define cairo_has_current_point (::platform::graphics::drawingLibrary().cairo_has_current_point)
#define cairo_identity_matrix (::platform::graphics::drawingLibrary().cairo_identity_matrix)
#define cairo_image_surface_create (::platform::graphics::drawingLibrary().cairo_image_surface_create)
#define cairo_image_surface_create_for_data (::platform::graphics::drawingLibrary().cairo_image_surface_create_for_data)
#define cairo_image_surface_get_data (::platform::graphics::drawingLibrary().cairo_image_surface_get_data)
#define cairo_image_surface_get_height (::platform::graphics::drawingLibrary().cairo_image_surface_get_height)
#define cairo_image_surface_get_stride (::platform::graphics::drawingLibrary().cairo_image_surface_get_stride)
#define cairo_image_surface_get_width (::platform::graphics::drawingLibrary().cairo_image_surface_get_width)
#define cairo_line_to (::platform::graphics::drawingLibrary().cairo_line_to)
#define cairo_matrix_init (::platform::graphics::drawingLibrary().cairo_matrix_init)
#define cairo_matrix_init_scale (::platform::graphics::drawingLibrary().cairo_matrix_init_scale)
#define cairo_move_to (::platform::graphics::drawingLibrary().cairo_move_to)
#define cairo_new_path (::platform::graphics::drawingLibrary().cairo_new_path)
#define cairo_new_sub_path (::platform::graphics::drawingLibrary().cairo_new_sub_path)
#define cairo_paint (::platform::graphics::drawingLibrary().cairo_paint)
#define cairo_paint_with_alpha (::platform::graphics::drawingLibrary().cairo_paint_with_alpha)
#define cairo_path_destroy (::platform::graphics::drawingLibrary().cairo_path_destroy)
#define cairo_pattern_add_color_stop_rgba (::platform::graphics::drawingLibrary().cairo_pattern_add_color_stop_rgba)
#define cairo_pattern_create_for_surface (::platform::graphics::drawingLibrary().cairo_pattern_create_for_surface)
#define cairo_pattern_create_linear (::platform::graphics::drawingLibrary().cairo_pattern_create_linear)
#define cairo_pattern_destroy (::platform::graphics::drawingLibrary().cairo_pattern_destroy)
#define cairo_pattern_set_extend (::platform::graphics::drawingLibrary().cairo_pattern_set_extend)
#define cairo_pattern_set_filter (::platform::graphics::drawingLibrary().cairo_pattern_set_filter)
#define cairo_pattern_set_matrix (::platform::graphics::drawingLibrary().cairo_pattern_set_matrix)
#define cairo_pop_group_to_source (::platform::graphics::drawingLibrary().cairo_pop_group_to_source)
#define cairo_push_group (::platform::graphics::drawingLibrary().cairo_push_group)
#define cairo_rectangle (::platform::graphics::drawingLibrary().cairo_rectangle)
#define cairo_restore (::platform::graphics::drawingLibrary().cairo_restore)
#define cairo_save (::platform::graphics::drawingLibrary().cairo_save)
#define cairo_scale (::platform::graphics::drawingLibrary().cairo_scale)
#define cairo_set_line_width (::platform::graphics::drawingLibrary().cairo_set_line_width)
#define cairo_set_operator (::platform::graphics::drawingLibrary().cairo_set_operator)
#define cairo_set_source (::platform::graphics::drawingLibrary().cairo_set_source)
#define cairo_set_source_rgba (::platform::graphics::drawingLibrary().cairo_set_source_rgba)
#define cairo_set_source_surface (::platform::graphics::drawingLibrary().cairo_set_source_surface)
#define cairo_stroke (::platform::graphics::drawingLibrary().cairo_stroke)
#define cairo_surface_destroy (::platform::graphics::drawingLibrary().cairo_surface_destroy)
#define cairo_surface_flush (::platform::graphics::drawingLibrary().cairo_surface_flush)
#define cairo_transform (::platform::graphics::drawingLibrary().cairo_transform)
#define cairo_translate (::platform::graphics::drawingLibrary().cairo_translate)
#define FcConfigAppFontAddFile (::platform::graphics::drawingLibrary().FcConfigAppFontAddFile)
#define FcConfigCreate (::platform::graphics::drawingLibrary().FcConfigCreate)
#define FcConfigDestroy (::platform::graphics::drawingLibrary().FcConfigDestroy)
#define FcConfigSetCurrent (::platform::graphics::drawingLibrary().FcConfigSetCurrent)
#define g_free (::platform::graphics::drawingLibrary().g_free)
#define g_object_unref (::platform::graphics::drawingLibrary().g_object_unref)
#define g_unichar_ismark (::platform::graphics::drawingLibrary().g_unichar_ismark)
#define g_unichar_isspace (::platform::graphics::drawingLibrary().g_unichar_isspace)
#define g_utf8_get_char (::platform::graphics::drawingLibrary().g_utf8_get_char)
#define g_utf8_make_valid (::platform::graphics::drawingLibrary().g_utf8_make_valid)
#undef g_utf8_next_char
#define g_utf8_next_char(p) ((p) + ::platform::graphics::utf8SequenceLength(static_cast<unsigned char>(*(p))))
#define pango_cairo_context_set_font_options (::platform::graphics::drawingLibrary().pango_cairo_context_set_font_options)
#define pango_cairo_font_map_new_for_font_type \
    (::platform::graphics::drawingLibrary().pango_cairo_font_map_new_for_font_type)
#define pango_cairo_show_layout_line (::platform::graphics::drawingLibrary().pango_cairo_show_layout_line)
#define pango_context_set_round_glyph_positions \
    (::platform::graphics::drawingLibrary().pango_context_set_round_glyph_positions)
#define pango_fc_font_map_set_config (::platform::graphics::drawingLibrary().pango_fc_font_map_set_config)
#define pango_font_description_free (::platform::graphics::drawingLibrary().pango_font_description_free)
#define pango_font_description_get_size (::platform::graphics::drawingLibrary().pango_font_description_get_size)
#define pango_font_description_new (::platform::graphics::drawingLibrary().pango_font_description_new)
#define pango_font_description_set_absolute_size \
    (::platform::graphics::drawingLibrary().pango_font_description_set_absolute_size)
#define pango_font_description_set_family (::platform::graphics::drawingLibrary().pango_font_description_set_family)
#define pango_font_description_set_weight (::platform::graphics::drawingLibrary().pango_font_description_set_weight)
#define pango_font_map_create_context (::platform::graphics::drawingLibrary().pango_font_map_create_context)
#define pango_layout_get_extents (::platform::graphics::drawingLibrary().pango_layout_get_extents)
#define pango_layout_get_iter (::platform::graphics::drawingLibrary().pango_layout_get_iter)
#define pango_layout_get_line_count (::platform::graphics::drawingLibrary().pango_layout_get_line_count)
#define pango_layout_get_line_readonly (::platform::graphics::drawingLibrary().pango_layout_get_line_readonly)
#define pango_layout_get_text (::platform::graphics::drawingLibrary().pango_layout_get_text)
#define pango_layout_get_width (::platform::graphics::drawingLibrary().pango_layout_get_width)
#define pango_layout_iter_free (::platform::graphics::drawingLibrary().pango_layout_iter_free)
#define pango_layout_iter_get_baseline (::platform::graphics::drawingLibrary().pango_layout_iter_get_baseline)
#define pango_layout_iter_get_line_extents (::platform::graphics::drawingLibrary().pango_layout_iter_get_line_extents)
#define pango_layout_iter_get_line_readonly (::platform::graphics::drawingLibrary().pango_layout_iter_get_line_readonly)
#define pango_layout_iter_next_line (::platform::graphics::drawingLibrary().pango_layout_iter_next_line)
#define pango_layout_new (::platform::graphics::drawingLibrary().pango_layout_new)
#define pango_layout_set_ellipsize (::platform::graphics::drawingLibrary().pango_layout_set_ellipsize)
#define pango_layout_set_font_description (::platform::graphics::drawingLibrary().pango_layout_set_font_description)
#define pango_layout_set_height (::platform::graphics::drawingLibrary().pango_layout_set_height)
#define pango_layout_set_text (::platform::graphics::drawingLibrary().pango_layout_set_text)
#define pango_layout_set_width (::platform::graphics::drawingLibrary().pango_layout_set_width)
#define pango_layout_set_wrap (::platform::graphics::drawingLibrary().pango_layout_set_wrap)
#endif
