#pragma once
// The platform's MIDI services as the program's MIDI driver expects them: a client with an
// input port (whose read procedure receives the packet lists of the sources connected to
// it) and an output port (through which packet lists are sent to destinations), sources and
// destinations by index in a stable order, each with a name and a 32-bit unique ID, and a
// notification when the set of endpoints changes.
//
// Objects are opaque 32-bit handles; 0 is none. Calls answer a status: 0 for success, a
// negative code otherwise. Host time is nanoseconds of the program's one time base
// (TMonotonicClock); a stamp of 0 means "now".
//
// Threads: read procedures run on the backend's receive thread (or, on the virtual backend
// driven by pump, on the pumping thread). Notification procedures run on the main thread,
// from deliverNotifications, which the run loop calls once per idle pass; notifications of
// one kind that arrive between two passes reach each client once.
//
// Backends: "virtual" (in-process endpoints that tests drive, VirtualMidi.h) and "alsa" (the
// ALSA sequencer, AlsaMidi.h; the rule of its endpoints' unique IDs, which stored
// connections rely on, is in SequencerEndpoints.h) and "jack" (a JACK server's MIDI ports,
// JackMidi.h). The variable
// LUMETRA_MIDI_BACKEND picks one by name; a name that no backend answers makes every client
// creation fail with kStatusNoBackend. Without it, the backend the program's audio device
// implies (JACK's MIDI beside JACK's audio), else the virtual one.

#include <cstdint>
#include <string>

#include "platform/midi/PacketList.h"

namespace lumetra::midi {

using ObjectRef = uint32_t;
using ClientRef = ObjectRef;
using PortRef = ObjectRef;
using EndpointRef = ObjectRef;
using Status = int32_t;

constexpr Status kStatusOk = 0;
constexpr Status kStatusInvalidObject = -10830;  // not a live handle of the right kind
constexpr Status kStatusNoProperty = -10835;     // the property cannot be read
constexpr Status kStatusServerFailed = -10839;   // the services could not be reached
constexpr Status kStatusNoConnection = -10840;   // the source is not connected to the port
constexpr Status kStatusBadList = -10841;        // a packet list that does not hold what it claims
constexpr Status kStatusNoBackend = -10850;      // the chosen backend is not available

// Notification message IDs.
constexpr int32_t kNotifySetupChanged = 1;
// An output port's playback latency changed (getOutputLatency reads it).
constexpr int32_t kNotifyLatencyChanged = 2;

struct Notification {
    int32_t messageID = 0;
    uint32_t size = 0;
};

using ReadProc = void (*)(const PacketList& list, void* readRefCon, void* connectionRefCon);
using NotifyProc = void (*)(const Notification& notification, void* refCon);

enum class Property : int32_t {
    name = 1,     // a string
    uniqueID = 2, // an int32
};

// What a backend offers; every call may come from any thread unless noted.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* backendName() const = 0;

    virtual Status clientCreate(const char* name, NotifyProc notify, void* refCon, ClientRef* out) = 0;
    virtual Status clientDispose(ClientRef client) = 0;
    virtual Status inputPortCreate(ClientRef client, const char* name, ReadProc read, void* refCon, PortRef* out) = 0;
    virtual Status outputPortCreate(ClientRef client, const char* name, PortRef* out) = 0;
    virtual Status portDispose(PortRef port) = 0;

    virtual int32_t getNumberOfSources() = 0;
    virtual EndpointRef getSource(int32_t index) = 0;
    virtual int32_t getNumberOfDestinations() = 0;
    virtual EndpointRef getDestination(int32_t index) = 0;
    virtual Status getStringProperty(ObjectRef object, Property property, std::string* out) = 0;
    virtual Status getIntegerProperty(ObjectRef object, Property property, int32_t* out) = 0;
    // The destination a user names as the platform shows it; 0 when none is called so. By
    // default the one whose name property is `name`.
    virtual EndpointRef findDestination(const std::string& name);

    // No read procedure runs for this source on this port after disconnect returns: it
    // waits for a delivery in progress, so the caller must not hold a lock that a read
    // procedure takes.
    virtual Status portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon) = 0;
    virtual Status portDisconnectSource(PortRef port, EndpointRef source) = 0;
    virtual Status send(PortRef port, EndpointRef destination, const PacketList& list) = 0;
    // How long after it goes out what an output port sends is heard: its playback latency
    // as the server reports it, in nanoseconds. What is sent too late for its stamp is heard
    // that long after it was sent. By default none (a server that reports no latency).
    virtual Status getOutputLatency(PortRef port, uint64_t* nanos);

    // Main thread: calls the pending notifications.
    virtual void deliverNotifications() = 0;

    // A hint that a client of this name is created next: a backend whose clients take a while
    // to open may open it meanwhile. By default nothing. dropPreparedClient lets go of one not
    // taken.
    virtual void prepareClient(const char* name) { (void)name; }
    virtual void dropPreparedClient() {}
};

// The backend in use: the one installed, else the one LUMETRA_MIDI_BACKEND names (the
// virtual backend when it names none). Null when the name answers no backend.
Backend* currentBackend();
// Installs a backend (not owned); null returns to the choice by name.
void installBackend(Backend* backend);
// Tests: the next use chooses by name again.
void resetBackendChoice();
// The name LUMETRA_MIDI_BACKEND gives, else the one the audio device implies, else
// "virtual".
std::string chosenBackendName();
// The backend the program's audio device implies ("jack" on JACK's audio; empty: none), for
// a choice made after this call. The program sets it at its start and clears it at its end.
void setImpliedBackendName(const std::string& name);

// The calls of the services, on the current backend; without one they fail with
// kStatusNoBackend (or answer 0 / do nothing).
Status clientCreate(const char* name, NotifyProc notify, void* refCon, ClientRef* out);
// The current backend's prepareClient and dropPreparedClient (see Backend).
void prepareClient(const char* name);
void dropPreparedClient();
Status clientDispose(ClientRef client);
Status inputPortCreate(ClientRef client, const char* name, ReadProc read, void* refCon, PortRef* out);
Status outputPortCreate(ClientRef client, const char* name, PortRef* out);
Status portDispose(PortRef port);
int32_t getNumberOfSources();
EndpointRef getSource(int32_t index);
int32_t getNumberOfDestinations();
EndpointRef getDestination(int32_t index);
Status getStringProperty(ObjectRef object, Property property, std::string* out);
Status getIntegerProperty(ObjectRef object, Property property, int32_t* out);
EndpointRef findDestination(const std::string& name);
Status portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon);
Status portDisconnectSource(PortRef port, EndpointRef source);
Status send(PortRef port, EndpointRef destination, const PacketList& list);
Status getOutputLatency(PortRef port, uint64_t* nanos);
// The run loop's idle pass; does nothing before a backend was used.
void deliverNotifications();

// Host time: nanoseconds of the one time base, now; and the conversions between host time
// and nanoseconds (the same unit here, kept as calls so that callers say what they mean).
uint64_t currentHostTime();
inline uint64_t convertHostTimeToNanos(uint64_t hostTime) { return hostTime; }
inline uint64_t convertNanosToHostTime(uint64_t nanos) { return nanos; }

} // namespace lumetra::midi
