// The ALSA library, opened by the first call of the sequencer backend rather than at every
// program's start. Each function by the version the headers name.
#include "platform/bundle/FLibraryStubs.h"

// One entry per ALSA function: the library's tag, the symbol and its symbol version. Some names do
// not appear literally in the backend because alsa-lib's headers supply them through macros:
// snd_seq_start_queue expands to snd_seq_control_queue, and the _alloca forms call the matching
// _sizeof functions. When the backend starts using another ALSA function, look up what it expands
// to and add that name here. The entries are in alphabetical order, and all but the last need the
// trailing backslash to keep the macro going.
#define LUMETRA_ALSA_SEQ_STUBS(X) \
    X(alsa_seq, snd_lib_error_set_handler, "ALSA_0.9") \
    X(alsa_seq, snd_midi_event_decode, "ALSA_0.9") \
    X(alsa_seq, snd_midi_event_encode, "ALSA_0.9") \
    X(alsa_seq, snd_midi_event_free, "ALSA_0.9") \
    X(alsa_seq, snd_midi_event_new, "ALSA_0.9") \
    X(alsa_seq, snd_midi_event_no_status, "ALSA_0.9") \
    X(alsa_seq, snd_midi_event_reset_encode, "ALSA_0.9") \
    X(alsa_seq, snd_seq_alloc_queue, "ALSA_0.9") \
    X(alsa_seq, snd_seq_client_id, "ALSA_0.9") \
    X(alsa_seq, snd_seq_client_info_get_client, "ALSA_0.9") \
    X(alsa_seq, snd_seq_client_info_get_name, "ALSA_0.9") \
    X(alsa_seq, snd_seq_client_info_set_client, "ALSA_0.9") \
    X(alsa_seq, snd_seq_client_info_sizeof, "ALSA_0.9") \
    X(alsa_seq, snd_seq_close, "ALSA_0.9") \
    X(alsa_seq, snd_seq_connect_from, "ALSA_0.9") \
    X(alsa_seq, snd_seq_control_queue, "ALSA_0.9") \
    X(alsa_seq, snd_seq_create_port, "ALSA_0.9") \
    X(alsa_seq, snd_seq_create_simple_port, "ALSA_0.9") \
    X(alsa_seq, snd_seq_delete_port, "ALSA_0.9") \
    X(alsa_seq, snd_seq_disconnect_from, "ALSA_0.9") \
    X(alsa_seq, snd_seq_drain_output, "ALSA_0.9") \
    X(alsa_seq, snd_seq_drop_output, "ALSA_0.9") \
    X(alsa_seq, snd_seq_event_input, "ALSA_0.9") \
    X(alsa_seq, snd_seq_event_output, "ALSA_0.9") \
    X(alsa_seq, snd_seq_get_queue_status, "ALSA_0.9") \
    X(alsa_seq, snd_seq_open, "ALSA_0.9") \
    X(alsa_seq, snd_seq_poll_descriptors, "ALSA_0.9") \
    X(alsa_seq, snd_seq_poll_descriptors_count, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_get_capability, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_get_name, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_get_port, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_capability, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_client, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_name, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_port, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_timestamp_queue, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_timestamp_real, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_timestamping, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_set_type, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_info_sizeof, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_subscribe_set_dest, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_subscribe_set_queue, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_subscribe_set_sender, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_subscribe_set_time_real, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_subscribe_set_time_update, "ALSA_0.9") \
    X(alsa_seq, snd_seq_port_subscribe_sizeof, "ALSA_0.9") \
    X(alsa_seq, snd_seq_query_next_client, "ALSA_0.9") \
    X(alsa_seq, snd_seq_query_next_port, "ALSA_0.9") \
    X(alsa_seq, snd_seq_queue_status_get_real_time, "ALSA_0.9") \
    X(alsa_seq, snd_seq_queue_status_sizeof, "ALSA_0.9") \
    X(alsa_seq, snd_seq_set_client_name, "ALSA_0.9") \
    X(alsa_seq, snd_seq_subscribe_port, "ALSA_0.9") \
    X(alsa_seq, snd_strerror, "ALSA_0.9")

// Applies the list above to the stub macro; the first argument is the same tag that the entries
// carry. The name libasound.so.2 is the one installed with the runtime library, whereas a plain
// libasound.so usually comes with the development package. AlsaMidi::isAvailable checks for the
// sequencer device before its first ALSA call, so on a machine without that device the check ends
// before it reaches any of these functions.
LUMETRA_LIBRARY_STUBS(alsa_seq, "libasound.so.2", "the ALSA library", LUMETRA_ALSA_SEQ_STUBS)
