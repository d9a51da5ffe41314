#include "platform/posix/PosixPriorities.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lumetra::posix {

namespace {

constexpr int32_t kDefaultPriority = 31;
constexpr int32_t kLowestSystemPriority = 1;
constexpr int32_t kHighestSystemPriority = 99;

const SchedulingParameters kClasses[kPriorityClassCount] = {
    {SchedulingPolicy::timeSharing, 0},
    {SchedulingPolicy::timeSharing, kDefaultPriority},
    {SchedulingPolicy::roundRobin, 39},
    {SchedulingPolicy::roundRobin, 48},
};

// The server's record in one word, so that a block path reads it without a lock:
// bit 0 present, bit 1 real time, bits 8-15 the client priority, bits 16-23 the maximum.
std::atomic<uint32_t> gServer{0};
std::atomic<uint32_t> gGeneration{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

int32_t clampedSystem(int32_t priority)
{
    return std::clamp(priority, 0, kHighestSystemPriority);
}

uint32_t pack(const AudioServerPriorities& server)
{
    if (!server.present)
        return 0;
    return 1u | (server.realTime ? 2u : 0u) | uint32_t(clampedSystem(server.client)) << 8 |
           uint32_t(clampedSystem(server.clientMax)) << 16;
}

AudioServerPriorities unpack(uint32_t word)
{
    AudioServerPriorities server;
    server.present = (word & 1u) != 0;
    server.realTime = (word & 2u) != 0;
    server.client = int32_t((word >> 8) & 0xFFu);
    server.clientMax = int32_t((word >> 16) & 0xFFu);
    return server;
}

struct Listener {
    AudioServerListener call = nullptr;
    void* context = nullptr;
};
constexpr int kListenerCount = 16;
std::mutex gListenerLock;
Listener gListeners[kListenerCount];

} // namespace

SchedulingParameters scheduleFor(ThreadRole role, const SchedulingParameters& wanted,
                                 const AudioServerPriorities& server)
{
    if (!server.present || wanted.policy == SchedulingPolicy::timeSharing)
        return wanted;
    const SchedulingParameters shared{SchedulingPolicy::timeSharing, kDefaultPriority};
    if (!server.realTime)
        return shared; // its process threads time-share: any real time of ours would outrank them
    // The maximum a client may take is below the server's own; the client priority is
    // normally below that, and never taken above it.
    const int32_t reported = server.clientMax >= kLowestSystemPriority ? std::min(server.client, server.clientMax)
                                                                       : server.client;
    const int32_t client = std::min(reported, kHighestSystemPriority);
    if (client < kLowestSystemPriority)
        return shared;
    // Our renderers work a period ahead of the callback: just below the process threads, so that
    // those (the server's other clients' too) preempt a render pass, which FIFO at their own
    // priority would hold them behind.
    if (role == ThreadRole::audio)
        return client - 1 >= kLowestSystemPriority ? SchedulingParameters{SchedulingPolicy::fifo, client - 1, true}
                                                   : shared;
    // Below the renderers: a render pass preempts a timer pass or a disk pass.
    const int32_t asked = wanted.policy == SchedulingPolicy::roundRobin ? wanted.priority : kHighestSystemPriority;
    const int32_t priority = std::min(asked, client - 2);
    if (priority < kLowestSystemPriority)
        return shared;
    return {SchedulingPolicy::roundRobin, priority};
}

SchedulingParameters scheduleFor(ThreadRole role, const SchedulingParameters& wanted)
{
    return scheduleFor(role, wanted, unpack(gServer.load(std::memory_order_acquire)));
}

SchedulingParameters priorityClassParameters(int32_t priorityClass)
{
    if (priorityClass < 0 || priorityClass >= kPriorityClassCount)
        priorityClass = int32_t(ThreadRole::standard);
    return kClasses[priorityClass];
}

SchedulingParameters priorityClassFor(int32_t priorityClass)
{
    if (priorityClass < 0 || priorityClass >= kPriorityClassCount)
        priorityClass = int32_t(ThreadRole::standard);
    return scheduleFor(ThreadRole(priorityClass), kClasses[priorityClass]);
}

void setAudioServerPriorities(const AudioServerPriorities& server)
{
    const uint32_t word = pack(server);
    if (gServer.exchange(word, std::memory_order_acq_rel) == word)
        return;
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
    Listener listeners[kListenerCount];
    {
        std::lock_guard<std::mutex> guard(gListenerLock);
        std::copy(std::begin(gListeners), std::end(gListeners), listeners);
    }
    // Outside the lock: a listener may change threads' scheduling, which takes their locks.
    for (const Listener& listener : listeners)
        if (listener.call)
            listener.call(listener.context);
}

AudioServerPriorities audioServerPriorities()
{
    return unpack(gServer.load(std::memory_order_acquire));
}

uint32_t audioServerGeneration()
{
    return gGeneration.load(std::memory_order_acquire);
}

bool addAudioServerListener(AudioServerListener listener, void* context)
{
    if (!listener)
        return false;
    std::lock_guard<std::mutex> guard(gListenerLock);
    Listener* free = nullptr;
    for (Listener& entry : gListeners) {
        if (entry.call == listener && entry.context == context)
            return true;
        if (!entry.call && !free)
            free = &entry;
    }
    if (!free)
        return false;
    *free = {listener, context};
    return true;
}

void removeAudioServerListener(AudioServerListener listener, void* context)
{
    std::lock_guard<std::mutex> guard(gListenerLock);
    for (Listener& entry : gListeners)
        if (entry.call == listener && entry.context == context)
            entry = {};
}

} // namespace lumetra::posix
