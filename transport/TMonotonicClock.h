#pragma once
// The monotonic clock lives with the platform threads, below every layer that reads host
// time (the transport's timers, the MIDI services); this name stays for the transport's
// users.
#include "platform/posix/TMonotonicClock.h"
