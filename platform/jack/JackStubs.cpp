// The JACK library, opened by the first JACK call (a device list, a client) rather than at every
// program's start: a command that plays nothing never maps it. Every JACK function the JACK
// audio and MIDI backends call, and those their tests and benchmarks call beside them (a test's
// own client on the same server).
#include "platform/bundle/FLibraryStubs.h"

// One row a function, handed to whatever macro the caller passes as X, so the list produces
// nothing until the last line of the file gives it away. A backslash joins each row but the last
// to the next, and the preprocessor joins lines before it strips comments: a line comment within
// the list would swallow every row after it, and a row without its backslash would end the list
// there. The rows stand in alphabetical order, which makes a missing or doubled name easy to see;
// a function newly called needs its row here.
#define LUMETRA_JACK_STUBS(X) \
    X(jack, jack_activate, nullptr) \
    X(jack, jack_client_close, nullptr) \
    X(jack, jack_client_max_real_time_priority, nullptr) \
    X(jack, jack_client_open, nullptr) \
    X(jack, jack_client_real_time_priority, nullptr) \
    X(jack, jack_client_thread_id, nullptr) \
    X(jack, jack_connect, nullptr) \
    X(jack, jack_deactivate, nullptr) \
    X(jack, jack_disconnect, nullptr) \
    X(jack, jack_frame_time, nullptr) \
    X(jack, jack_free, nullptr) \
    X(jack, jack_get_buffer_size, nullptr) \
    X(jack, jack_get_client_name, nullptr) \
    X(jack, jack_get_ports, nullptr) \
    X(jack, jack_get_sample_rate, nullptr) \
    X(jack, jack_is_realtime, nullptr) \
    X(jack, jack_last_frame_time, nullptr) \
    X(jack, jack_midi_clear_buffer, nullptr) \
    X(jack, jack_midi_event_get, nullptr) \
    X(jack, jack_midi_event_reserve, nullptr) \
    X(jack, jack_midi_event_write, nullptr) \
    X(jack, jack_midi_get_event_count, nullptr) \
    X(jack, jack_midi_max_event_size, nullptr) \
    X(jack, jack_on_info_shutdown, nullptr) \
    X(jack, jack_on_shutdown, nullptr) \
    X(jack, jack_port_by_id, nullptr) \
    X(jack, jack_port_by_name, nullptr) \
    X(jack, jack_port_connected, nullptr) \
    X(jack, jack_port_connected_to, nullptr) \
    X(jack, jack_port_get_all_connections, nullptr) \
    X(jack, jack_port_get_buffer, nullptr) \
    X(jack, jack_port_get_latency_range, nullptr) \
    X(jack, jack_port_is_mine, nullptr) \
    X(jack, jack_port_name, nullptr) \
    X(jack, jack_port_register, nullptr) \
    X(jack, jack_port_set_latency_range, nullptr) \
    X(jack, jack_port_short_name, nullptr) \
    X(jack, jack_port_type, nullptr) \
    X(jack, jack_port_unregister, nullptr) \
    X(jack, jack_recompute_total_latencies, nullptr) \
    X(jack, jack_release_timebase, nullptr) \
    X(jack, jack_set_buffer_size, nullptr) \
    X(jack, jack_set_buffer_size_callback, nullptr) \
    X(jack, jack_set_client_registration_callback, nullptr) \
    X(jack, jack_set_error_function, nullptr) \
    X(jack, jack_set_freewheel, nullptr) \
    X(jack, jack_set_info_function, nullptr) \
    X(jack, jack_set_latency_callback, nullptr) \
    X(jack, jack_set_port_connect_callback, nullptr) \
    X(jack, jack_set_port_registration_callback, nullptr) \
    X(jack, jack_set_process_callback, nullptr) \
    X(jack, jack_set_sample_rate_callback, nullptr) \
    X(jack, jack_set_sync_callback, nullptr) \
    X(jack, jack_set_timebase_callback, nullptr) \
    X(jack, jack_set_xrun_callback, nullptr) \
    X(jack, jack_transport_locate, nullptr) \
    X(jack, jack_transport_query, nullptr) \
    X(jack, jack_transport_start, nullptr) \
    X(jack, jack_transport_stop, nullptr)

// The list goes in by its bare name: a function-like macro with no parentheses after it is not
// expanded, so the receiving macro can apply it to an X of its own. The first argument is the same
// token that opens each row. The library is named with its major version, the name that a runtime
// installation provides, while the plain libjack.so usually comes only with development files.
LUMETRA_LIBRARY_STUBS(jack, "libjack.so.0", "the JACK library", LUMETRA_JACK_STUBS)
