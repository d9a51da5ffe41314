/*
 * Forwards the free MIDI calls to one current backend, looked up anew on every call. An installed
 * backend goes first; otherwise one is picked by name, from the environment, the implied name or
 * "virtual", and remembered until the choice is reset. Handles pass through unchanged and don't
 * tell which backend issued them, so a change of backend while clients or ports are open sends
 * their handles to a different one. Without a backend, calls answer a failure status, 0 or
 * nothing.
 */
#include "platform/midi/MidiServices.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/midi/AlsaMidi.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/posix/TMonotonicClock.h"

namespace lumetra::midi {

namespace {
std::atomic<Backend*> gInstalled{nullptr};
// Set only after gByName holds the result. A null gByName with this flag true is a remembered
// answer too: the name matched no backend, and it isn't looked up again until a reset.
std::atomic<bool> gChosen{false};
std::atomic<Backend*> gByName{nullptr};
std::mutex gImpliedLock;
std::string gImplied; // under gImpliedLock

// The match is exact and case-sensitive. Only the backend picked has its instance() called, so the
// others aren't touched.
Backend* backendForName(const std::string& name)
{
    if (name == "virtual")
        return &VirtualMidi::instance();
    if (name == "alsa")
        return &AlsaMidi::instance();
    if (name == "jack")
        return &JackMidi::instance();
    return nullptr;
}

// Chosen on first use: the services keep one backend for the life of the program.
Backend* backendByName()
{
    if (!gChosen.load(std::memory_order_acquire)) {
        // The pointer is stored before the flag. In the other order a second thread could see the
        // flag and read a pointer not yet set.
        gByName.store(backendForName(chosenBackendName()), std::memory_order_release);
        gChosen.store(true, std::memory_order_release);
    }
    return gByName.load(std::memory_order_acquire);
}
} // namespace

std::string chosenBackendName()
{
    const char* name = std::getenv("LUMETRA_MIDI_BACKEND");
    // A variable that is set but empty counts as not set, so the implied name still applies.
    if (name && *name)
        return name;
    std::lock_guard<std::mutex> hold(gImpliedLock);
    return gImplied.empty() ? std::string("virtual") : gImplied;
}

void setImpliedBackendName(const std::string& name)
{
    {
        std::lock_guard<std::mutex> hold(gImpliedLock);
        // The name goes in before the reset: a call in between would otherwise choose by the old
        // name and set the flag again.
        gImplied = name;
    }
    resetBackendChoice();
}

Backend* currentBackend()
{
    // While a backend is installed, the choice by name is neither made nor changed.
    if (Backend* installed = gInstalled.load(std::memory_order_acquire))
        return installed;
    return backendByName();
}

// Only the pointer is kept, so the backend must outlive its installation. Installing null brings
// back a choice by name made earlier, without reading the name again.
void installBackend(Backend* backend) { gInstalled.store(backend, std::memory_order_release); }

void resetBackendChoice() { gChosen.store(false, std::memory_order_release); }

Status clientCreate(const char* name, NotifyProc notify, void* refCon, ClientRef* out)
{
    // Cleared before the lookup, so the caller reads 0, no handle, even when there is no backend
    // to call.
    if (out)
        *out = 0;
    // Fetched once, so that the null test and the call see the same backend even if another thread
    // installs a new one meanwhile.
    Backend* b = currentBackend();
    return b ? b->clientCreate(name, notify, refCon, out) : kStatusNoBackend;
}

void prepareClient(const char* name)
{
    if (Backend* b = currentBackend())
        b->prepareClient(name);
}

void dropPreparedClient()
{
    if (Backend* b = currentBackend())
        b->dropPreparedClient();
}

Status clientDispose(ClientRef client)
{
    Backend* b = currentBackend();
    return b ? b->clientDispose(client) : kStatusNoBackend;
}

Status inputPortCreate(ClientRef client, const char* name, ReadProc read, void* refCon, PortRef* out)
{
    if (out)
        *out = 0;
    Backend* b = currentBackend();
    return b ? b->inputPortCreate(client, name, read, refCon, out) : kStatusNoBackend;
}

Status outputPortCreate(ClientRef client, const char* name, PortRef* out)
{
    if (out)
        *out = 0;
    Backend* b = currentBackend();
    return b ? b->outputPortCreate(client, name, out) : kStatusNoBackend;
}

Status portDispose(PortRef port)
{
    Backend* b = currentBackend();
    return b ? b->portDispose(port) : kStatusNoBackend;
}

int32_t getNumberOfSources()
{
    Backend* b = currentBackend();
    return b ? b->getNumberOfSources() : 0;
}

EndpointRef getSource(int32_t index)
{
    Backend* b = currentBackend();
    return b ? b->getSource(index) : 0;
}

int32_t getNumberOfDestinations()
{
    Backend* b = currentBackend();
    return b ? b->getNumberOfDestinations() : 0;
}

EndpointRef getDestination(int32_t index)
{
    Backend* b = currentBackend();
    return b ? b->getDestination(index) : 0;
}

Status getStringProperty(ObjectRef object, Property property, std::string* out)
{
    Backend* b = currentBackend();
    return b ? b->getStringProperty(object, property, out) : kStatusNoBackend;
}

EndpointRef Backend::findDestination(const std::string& name)
{
    // The set may change during the loop, hence the test of each handle for 0. When several
    // destinations share a name, the lowest index wins.
    const int32_t count = getNumberOfDestinations();
    for (int32_t i = 0; i < count; ++i) {
        const EndpointRef destination = getDestination(i);
        // Fresh for each destination, so a name read earlier can't be compared again.
        std::string shown;
        if (destination && getStringProperty(destination, Property::name, &shown) == kStatusOk && shown == name)
            return destination;
    }
    return 0;
}

EndpointRef findDestination(const std::string& name)
{
    Backend* b = currentBackend();
    // Goes through the virtual call, so a backend with its own way of naming destinations can
    // replace the default search.
    return b ? b->findDestination(name) : 0;
}

Status getIntegerProperty(ObjectRef object, Property property, int32_t* out)
{
    Backend* b = currentBackend();
    return b ? b->getIntegerProperty(object, property, out) : kStatusNoBackend;
}

Status portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon)
{
    Backend* b = currentBackend();
    return b ? b->portConnectSource(port, source, connectionRefCon) : kStatusNoBackend;
}

Status portDisconnectSource(PortRef port, EndpointRef source)
{
    Backend* b = currentBackend();
    return b ? b->portDisconnectSource(port, source) : kStatusNoBackend;
}

Status send(PortRef port, EndpointRef destination, const PacketList& list)
{
    Backend* b = currentBackend();
    return b ? b->send(port, destination, list) : kStatusNoBackend;
}

Status Backend::getOutputLatency(PortRef, uint64_t* nanos)
{
    if (!nanos)
        return kStatusNoProperty;
    *nanos = 0;
    // No known latency is a success with 0, so callers can add the value without a special case.
    return kStatusOk;
}

Status getOutputLatency(PortRef port, uint64_t* nanos)
{
    Backend* b = currentBackend();
    return b ? b->getOutputLatency(port, nanos) : kStatusNoBackend;
}

void deliverNotifications()
{
    // This lookup can itself make the choice by name, if no earlier call did.
    if (Backend* b = currentBackend())
        b->deliverNotifications();
}

uint64_t currentHostTime() { return uint64_t(TMonotonicClock::current().nanoseconds()); }

} // namespace lumetra::midi
