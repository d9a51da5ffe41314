#pragma once
// The real-time priorities of the program's threads, in one place: the priority classes of
// the foundation's threads and the mapping of every real-time request beside an audio server.
//
// Alone on the hardware (ALSA, the virtual device) a thread gets what it asks for. Beside an
// audio server that schedules its own threads (JACK), the server's threads must preempt
// ours, or a busy machine delays the server's periods: a thread that renders audio (the
// render and split workers, the audio graph's pool, the driver thread when it is behind,
// every time-constraint policy) runs FIFO one below the priority the server gives its
// clients' process threads, so that those preempt it (a render pass works a period ahead
// of the callback; at their own FIFO priority it would hold them, the server's other
// clients' too, until it ends); the other real-time threads (the timer, the disk thread)
// run round-robin below that; a server that does not run in real time, or leaves no room
// below its clients, leaves ours time-sharing. The audio backend that opens the server
// tells this unit.

#include "platform/posix/PosixScheduler.h"

#include <cstdint>

namespace lumetra::posix {

// Priority classes of the foundation's threads.
constexpr int32_t kPriorityClassCount = 4;
enum class ThreadRole : int32_t {
    background = 0, // class 0: time-sharing, priority 0 ("Worker Thread", "Search Thread")
    standard = 1,   // class 1: time-sharing, priority 31, every thread's default
    timing = 2,     // class 2: round-robin 39 ("Timer", the disk thread, the driver thread)
    audio = 3,      // class 3: round-robin 48 (the audio graph's pool); and every thread that
                    // renders audio, whatever it asked for
};

// What the server reports (system priorities, 1 .. 99 on Linux).
struct AudioServerPriorities {
    bool present = false;  // an audio server schedules the callback's thread
    bool realTime = false; // it runs its clients' process threads in real time
    int32_t client = 0;    // the priority of its clients' process threads
    int32_t clientMax = 0; // the highest it lets a client's thread take (below its own)

    bool operator==(const AudioServerPriorities&) const = default;
};

// A thread of `role` that asks for `wanted`, beside `server`. Time-sharing requests pass
// unchanged; so does everything without a server.
SchedulingParameters scheduleFor(ThreadRole role, const SchedulingParameters& wanted,
                                 const AudioServerPriorities& server);
// The same beside the server now set. Takes no lock and allocates nothing (a block path may
// call it before it changes its own policy).
SchedulingParameters scheduleFor(ThreadRole role, const SchedulingParameters& wanted);

// A priority class's parameters alone on the hardware, and beside the server now set.
// Classes out of range answer the default class.
SchedulingParameters priorityClassParameters(int32_t priorityClass);
SchedulingParameters priorityClassFor(int32_t priorityClass);

// The audio backend that opens or closes a server sets what it reports (a default record:
// no server). Listeners run on the calling thread after the change, so that running
// threads take their new priorities; the generation counts the changes.
void setAudioServerPriorities(const AudioServerPriorities& server);
AudioServerPriorities audioServerPriorities();
uint32_t audioServerGeneration();

using AudioServerListener = void (*)(void* context);
// At most sixteen; the same pair twice is one. Answers false when full.
bool addAudioServerListener(AudioServerListener listener, void* context);
void removeAudioServerListener(AudioServerListener listener, void* context);

} // namespace lumetra::posix
