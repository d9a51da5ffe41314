#pragma once
// "MIDI System": the studio device through which every MIDI source and destination of the
// platform's MIDI services enters and leaves the program. It opens one client with one
// input and one output port and makes a socket per endpoint: a source socket parses the
// packets of its source into MIDI events and sends them into the port graph on the
// receive thread; a destination socket encodes each event the interface hands it when due
// into a packet list with a host-time stamp.
//
// Sockets are named by the endpoint's unique ID ("%d"), so stored connections find their
// endpoint again after endpoints came, went or were renamed; the port name is what the
// platform calls the endpoint. A setup change while connected updates the sockets: the
// client, its ports and every socket whose endpoint is still listed stay, with what they
// hold (events queued ahead, the tracks' connections); the sockets of endpoints that went
// send their note-offs and go, and new endpoints get sockets.

#include <cstdint>

#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"
#include "platform/midi/MidiServices.h"

namespace lumetra {

class PSysexEvent;

class POSXMidi : public PMidiInterface {
    LUMETRA_DECLARE_CLASS(POSXMidi, PMidiInterface)
public:
    static constexpr double kLookAhead = 0.1;
    static constexpr const char* kDefaultClientName = "Brevant MIDI Client";

    // "MIDI System", valid, not connected.
    POSXMidi();
    // Disconnects first when connected.
    ~POSXMidi() override;

    bool isValid() override { return valid_; }
    // Connects: the client, its ports, the sockets, then the interface's own activation.
    // False (after the alert) when the client cannot be made.
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool suspend(bool) override { return true; }
    bool resume(bool) override { return true; }

    // Makes the sockets from the current endpoints; false without a client.
    bool scanEndpoints();
    // What a setup change does (also when not notified): the sockets follow the endpoints.
    bool updateSockets();
    // Before a setup change tears the sockets down: every destination socket sends the
    // note-offs of its sounding notes to the destination it still has, so that no note is
    // left sounding.
    void flushBeforeRebuild();

    bool isConnected() const { return connected_; }
    midi::ClientRef getClient() const { return client_; }
    midi::PortRef getInputPort() const { return inputPort_; }
    midi::PortRef getOutputPort() const { return outputPort_; }

    // The one device the start-up hook made; null before and after it.
    static POSXMidi* getGlobal();
    // Has the MIDI services open the client the activation creates while the start goes on
    // (midi::prepareClient, under the same name).
    static void prepareClient();
    // Seconds after it goes out that what the output port sends is heard (its playback
    // latency as the server reports it; 0 while not connected): a key played through goes
    // out at once and is heard that late. Any thread, lock-free; read again on the main
    // thread when the server tells of a change.
    static double getOutputLatency();
    void readOutputLatency();

    // The platform's procedures.
    static void coreMidiReadProc(const midi::PacketList& list, void* refCon, void* connectionRefCon);
    static void coreMidiNotifyProc(const midi::Notification& notification, void* refCon);

private:
    bool valid_ = true;
    bool connected_ = false;
    midi::ClientRef client_ = 0;
    midi::PortRef inputPort_ = 0;
    midi::PortRef outputPort_ = 0;
};

class POSXMidiInSocket : public PMidiInSocket {
    LUMETRA_DECLARE_CLASS(POSXMidiInSocket, PMidiInSocket)
public:
    // A pending system-exclusive message longer than this is dropped.
    static constexpr int32_t kMaximumSysexLength = 1 << 20;

    POSXMidiInSocket(POSXMidi* interface, const char* uniqueName, midi::EndpointRef source, const char* displayName);
    ~POSXMidiInSocket() override;

    midi::EndpointRef getEndpoint() const { return source_; }

    bool open() override { return openSource(); }
    bool close() override { return closeSource(); }
    // Connects the source (the socket is the connection's refCon); answers whether open.
    bool openSource();
    // Disconnects the source first, so that no packets are being parsed, then drops
    // what is pending.
    bool closeSource();

    // Parses a list from the source into events and sends each; on the receive thread.
    void receivePackets(const midi::PacketList& list);

private:
    void parsePacket(const midi::Packet& packet);
    PSysexEvent* pendingSysex() const;
    // Appends to the pending message, or drops it (and skips to the next status byte)
    // when it would pass the limit.
    void appendToPending(const uint8_t* bytes, int32_t count);
    void deliverPending();
    void deliver(PMidiEvent* event);
    void handleRealTime(uint8_t status, double time);

    midi::EndpointRef source_;
    // A message too long to keep is being skipped up to the next status byte.
    bool skipping_ = false;
};

class POSXMidiOutSocket : public PMidiOutSocket {
    LUMETRA_DECLARE_CLASS(POSXMidiOutSocket, PMidiOutSocket)
public:
    // A system-exclusive message leaves in packets of at most this many bytes.
    static constexpr int32_t kSysexPacketSize = 230;
    static constexpr size_t kPacketListSize = 272;

    POSXMidiOutSocket(POSXMidi* interface, const char* uniqueName, midi::EndpointRef destination,
                      const char* displayName);

    midi::EndpointRef getEndpoint() const { return destination_; }

    bool open() override { return openDestination(); }
    bool close() override { return closeDestination(); }
    bool openDestination();
    bool closeDestination();
    // Encodes and sends one event (under the socket's queue lock).
    void send(PMidiEvent* event) override;

private:
    void sendList(const midi::PacketList& list);

    midi::EndpointRef destination_;
    int32_t sendOffset_ = 0;
};

// The bytes of a short message for an event: 0 for statuses that are not sent. Data bytes
// are masked to 7 bits.
int32_t encodeShortMessage(const PMidiEvent& event, uint8_t out[3]);

void registerOSXMidiClasses();
// The start-up hook "POSXMidi" (makes the device and adds it to the studio) and its
// shut-down hook.
void registerOSXMidiHooks();
// What the start-up hook does: makes the device, keeps it as the global one and adds it
// to the studio as a fixed device (which connects it while the studio is active); nothing
// without a studio.
bool startOSXMidi();

} // namespace lumetra
