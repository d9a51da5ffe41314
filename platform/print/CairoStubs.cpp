// The drawing library the print sessions write PDF through, opened by the first page printed
// rather than at every start of the window program: it brings the X libraries and a dozen
// more, which a program that never prints never needs. Every function the sessions call.
#include "platform/bundle/FLibraryStubs.h"

// The list is an X-macro: it generates nothing by itself, and whoever expands it supplies X, which
// is applied once to each row. A function must be spelled exactly as the library exports it, and a
// session that starts to call another cairo function needs a row here as well. The rows are in
// alphabetical order, which makes a missing or doubled one easy to spot. Each row but the last
// ends in a backslash with nothing after it; a line comment between rows would swallow the rest of
// the list.
#define LUMETRA_CAIRO_STUBS(X) \
    X(cairo, cairo_clip, nullptr) \
    X(cairo, cairo_close_path, nullptr) \
    X(cairo, cairo_create, nullptr) \
    X(cairo, cairo_curve_to, nullptr) \
    X(cairo, cairo_destroy, nullptr) \
    X(cairo, cairo_fill, nullptr) \
    X(cairo, cairo_font_face_destroy, nullptr) \
    X(cairo, cairo_font_options_create, nullptr) \
    X(cairo, cairo_font_options_destroy, nullptr) \
    X(cairo, cairo_font_options_set_hint_metrics, nullptr) \
    X(cairo, cairo_font_options_set_hint_style, nullptr) \
    X(cairo, cairo_ft_font_face_create_for_pattern, nullptr) \
    X(cairo, cairo_ft_font_face_set_synthesize, nullptr) \
    X(cairo, cairo_get_source, nullptr) \
    X(cairo, cairo_image_surface_create, nullptr) \
    X(cairo, cairo_image_surface_get_data, nullptr) \
    X(cairo, cairo_image_surface_get_stride, nullptr) \
    X(cairo, cairo_line_to, nullptr) \
    X(cairo, cairo_matrix_init_scale, nullptr) \
    X(cairo, cairo_move_to, nullptr) \
    X(cairo, cairo_new_path, nullptr) \
    X(cairo, cairo_new_sub_path, nullptr) \
    X(cairo, cairo_paint, nullptr) \
    X(cairo, cairo_paint_with_alpha, nullptr) \
    X(cairo, cairo_pattern_create_for_surface, nullptr) \
    X(cairo, cairo_pattern_destroy, nullptr) \
    X(cairo, cairo_pattern_set_extend, nullptr) \
    X(cairo, cairo_pattern_set_filter, nullptr) \
    X(cairo, cairo_pdf_surface_create, nullptr) \
    X(cairo, cairo_rectangle, nullptr) \
    X(cairo, cairo_reset_clip, nullptr) \
    X(cairo, cairo_restore, nullptr) \
    X(cairo, cairo_save, nullptr) \
    X(cairo, cairo_scale, nullptr) \
    X(cairo, cairo_set_fill_rule, nullptr) \
    X(cairo, cairo_set_font_face, nullptr) \
    X(cairo, cairo_set_font_matrix, nullptr) \
    X(cairo, cairo_set_font_options, nullptr) \
    X(cairo, cairo_set_line_cap, nullptr) \
    X(cairo, cairo_set_line_join, nullptr) \
    X(cairo, cairo_set_line_width, nullptr) \
    X(cairo, cairo_set_operator, nullptr) \
    X(cairo, cairo_set_source, nullptr) \
    X(cairo, cairo_set_source_rgb, nullptr) \
    X(cairo, cairo_set_source_surface, nullptr) \
    X(cairo, cairo_show_glyphs, nullptr) \
    X(cairo, cairo_show_page, nullptr) \
    X(cairo, cairo_status, nullptr) \
    X(cairo, cairo_status_to_string, nullptr) \
    X(cairo, cairo_stroke, nullptr) \
    X(cairo, cairo_surface_destroy, nullptr) \
    X(cairo, cairo_surface_finish, nullptr) \
    X(cairo, cairo_surface_flush, nullptr) \
    X(cairo, cairo_surface_mark_dirty, nullptr) \
    X(cairo, cairo_surface_status, nullptr) \
    X(cairo, cairo_translate, nullptr)

// The list is passed by name, without arguments, so that the stub macro can expand it with row
// macros of its own. The first argument is the same word as the first field of every row, so the
// two must change together. The file name carries the library's binary interface number, so the
// plain development link need not be installed.
LUMETRA_LIBRARY_STUBS(cairo, "libcairo.so.2", "the PDF drawing library", LUMETRA_CAIRO_STUBS)
