// The ALSA library, opened by the first ALSA call of the audio backend (its device list, a
// stream) rather than at every program's start. Each function by the version the headers name;
// snd_config_update_free_global for the tests, which drop the configuration they wrote.
#include "platform/bundle/FLibraryStubs.h"

// One row per ALSA function: the library tag, the function name and the symbol version to bind.
// The version matters most in the ALSA_0.9.0rc4 rows. For those functions libasound also keeps an
// ALSA_0.9 symbol of the same name with an older calling convention, which returns the value
// itself instead of writing it through a pointer. Binding the older one would still find a symbol,
// but the arguments and the result would be misread. A new row needs the trailing backslash on
// every line except the last, or the list ends early.
#define LUMETRA_ALSA_PCM_STUBS(X) \
    X(alsa_pcm, snd_card_get_name, "ALSA_0.9") \
    X(alsa_pcm, snd_card_next, "ALSA_0.9") \
    X(alsa_pcm, snd_config_update_free_global, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_card_info, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_card_info_free, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_card_info_get_driver, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_card_info_get_mixername, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_card_info_malloc, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_close, "ALSA_0.9") \
    X(alsa_pcm, snd_ctl_open, "ALSA_0.9") \
    X(alsa_pcm, snd_lib_error_set_handler, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_close, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_drop, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_any, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_copy, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_free, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_get_buffer_size, "ALSA_0.9.0rc4") \
    X(alsa_pcm, snd_pcm_hw_params_get_channels_max, "ALSA_0.9.0rc4") \
    X(alsa_pcm, snd_pcm_hw_params_get_channels_min, "ALSA_0.9.0rc4") \
    X(alsa_pcm, snd_pcm_hw_params_get_period_size_max, "ALSA_0.9.0rc4") \
    X(alsa_pcm, snd_pcm_hw_params_get_period_size_min, "ALSA_0.9.0rc4") \
    X(alsa_pcm, snd_pcm_hw_params_malloc, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_set_access, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_set_buffer_size_near, "ALSA_0.9.0rc4") \
    X(alsa_pcm, snd_pcm_hw_params_set_channels, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_set_format, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_set_period_size, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_set_rate, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_test_channels, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_test_format, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_hw_params_test_rate, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_link, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_open, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_prepare, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_readi, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_recover, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_unlink, "ALSA_0.9") \
    X(alsa_pcm, snd_pcm_writei, "ALSA_0.9")

// The list is passed by name and expanded inside the macro, which supplies its own X. The first
// argument is the same tag that opens each row, so both have to change together. The name ends in
// .so.2 because that is the runtime library's soname; the plain .so link usually comes only with
// the development package.
LUMETRA_LIBRARY_STUBS(alsa_pcm, "libasound.so.2", "the ALSA library", LUMETRA_ALSA_PCM_STUBS)
