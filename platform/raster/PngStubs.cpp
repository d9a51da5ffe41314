// The PNG library, opened by the first image read or written rather than at every program's
// start. Every function the raster core and the image files call (and their tests and
// benchmarks, which read back what was written), by the version the header names.
#include "platform/bundle/FLibraryStubs.h"

#define LUMETRA_PNG_STUBS(X) \
    X(png, png_create_info_struct, "PNG16_0") \
    X(png, png_create_read_struct, "PNG16_0") \
    X(png, png_create_write_struct, "PNG16_0") \
    X(png, png_destroy_read_struct, "PNG16_0") \
    X(png, png_destroy_write_struct, "PNG16_0") \
    X(png, png_error, "PNG16_0") \
    X(png, png_get_IHDR, "PNG16_0") \
    X(png, png_get_error_ptr, "PNG16_0") \
    X(png, png_get_image_height, "PNG16_0") \
    X(png, png_get_image_width, "PNG16_0") \
    X(png, png_get_io_ptr, "PNG16_0") \
    X(png, png_get_rowbytes, "PNG16_0") \
    X(png, png_get_valid, "PNG16_0") \
    X(png, png_image_begin_read_from_file, "PNG16_0") \
    X(png, png_image_begin_read_from_memory, "PNG16_0") \
    X(png, png_image_finish_read, "PNG16_0") \
    X(png, png_image_free, "PNG16_0") \
    X(png, png_init_io, "PNG16_0") \
    X(png, png_longjmp, "PNG16_0") \
    X(png, png_read_end, "PNG16_0") \
    X(png, png_read_image, "PNG16_0") \
    X(png, png_read_info, "PNG16_0") \
    X(png, png_read_row, "PNG16_0") \
    X(png, png_read_update_info, "PNG16_0") \
    X(png, png_set_IHDR, "PNG16_0") \
    X(png, png_set_PLTE, "PNG16_0") \
    X(png, png_set_expand_gray_1_2_4_to_8, "PNG16_0") \
    X(png, png_set_filler, "PNG16_0") \
    X(png, png_set_gray_to_rgb, "PNG16_0") \
    X(png, png_set_interlace_handling, "PNG16_0") \
    X(png, png_set_longjmp_fn, "PNG16_0") \
    X(png, png_set_palette_to_rgb, "PNG16_0") \
    X(png, png_set_read_fn, "PNG16_0") \
    X(png, png_set_strip_16, "PNG16_0") \
    X(png, png_set_tRNS, "PNG16_0") \
    X(png, png_set_tRNS_to_alpha, "PNG16_0") \
    X(png, png_set_text, "PNG16_0") \
    X(png, png_set_write_fn, "PNG16_0") \
    X(png, png_write_end, "PNG16_0") \
    X(png, png_write_image, "PNG16_0") \
    X(png, png_write_info, "PNG16_0") \
    X(png, png_write_row, "PNG16_0")

LUMETRA_LIBRARY_STUBS(png, "libpng16.so.16", "the PNG library", LUMETRA_PNG_STUBS)
