/*
 * Connects the studio to the MIDI endpoints of the backend in use, with one socket per endpoint.
 * Activation creates a client and its two ports, then makes an output for each source and an input
 * for each destination; later set-up notifications adjust that list. Incoming packets reach their
 * socket through the pointer given when the source was connected and are parsed into events, with
 * an unfinished sysex kept in the socket between packets. Outgoing events become packets for the
 * socket's destination. Teardown removes the sockets first, then the ports, then the client.
 */
#include "devices/midi/POSXMidi.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TransportActivity.h"

namespace lumetra {

namespace {

UTranslatedString kNoSequencer{"No MIDI sequencer (/dev/snd/seq): MIDI ports are not available."};
UTranslatedString kNoJackServer{"No JACK server: JACK MIDI ports are not available."};

// Set by startOSXMidi and cleared by the destructor of the device it points to; it owns nothing,
// and it is null when no device was started.
POSXMidi* gGlobal = nullptr;
// The output port's playback latency, in seconds, for the timer thread to read.
std::atomic<double> gOutputLatency{0.0};

void showConnectFailure()
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    // The backend in use, else the one asked for by name, says what is missing.
    const midi::Backend* backend = midi::currentBackend();
    const std::string name = backend ? backend->backendName() : midi::chosenBackendName();
    // Only the name "jack" selects the JACK text; any other name gets the sequencer text.
    request.message = (name == "jack" ? kNoJackServer : kNoSequencer).getText();
    request.buttons.push_back(standardWords::OK.getText());
    dialogs::alertBackend().run(request);
}

// The data bytes a status takes; -1 for a status that makes no event.
int32_t dataBytesOf(uint8_t status)
{
    // Channel messages carry the channel in the low four bits, so masking lets sixteen statuses
    // share a case: 0x93 becomes 0x90 and takes two bytes. System messages have no channel and are
    // matched whole in the second switch. 0xF0 and 0xF7 give -1 there because the parser and the
    // sender handle sysex on their own.
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 2;
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        break;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
    case 0xF5:
        return 1;
    case 0xF2:
        return 2;
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
        return 0;
    default:
        return -1;
    }
}

std::string endpointName(midi::EndpointRef endpoint)
{
    std::string name;
    // A failed query gives an empty name, whatever it may have left in the string.
    if (midi::getStringProperty(endpoint, midi::Property::name, &name) != midi::kStatusOk)
        name.clear();
    return name;
}

// The model name: the unique ID as signed decimal text, else the display name.
std::string uniqueNameOf(midi::EndpointRef endpoint, const std::string& displayName)
{
    int32_t id = 0;
    if (midi::getIntegerProperty(endpoint, midi::Property::uniqueID, &id) != midi::kStatusOk)
        return displayName;
    // The longest value, -2147483648, needs 11 characters and the terminator, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    return text;
}

} // namespace

// --- POSXMidi -------------------------------------------------------------------------------

POSXMidi::POSXMidi() : PMidiInterface("MIDI System") { setLookAhead(kLookAhead); }

POSXMidi::~POSXMidi()
{
    // client_ is tested too because activatePorts sets it well before connected_.
    if (connected_ || client_)
        deactivatePorts(false);
    if (gGlobal == this)
        gGlobal = nullptr;
}

POSXMidi* POSXMidi::getGlobal() { return gGlobal; }

namespace {
const char* clientName()
{
    // A null or empty application name falls back to the default.
    const char* appName = FApplicationHost::getApplicationName();
    return appName && *appName ? appName : POSXMidi::kDefaultClientName;
}
} // namespace

void POSXMidi::prepareClient() { midi::prepareClient(clientName()); }

bool POSXMidi::activatePorts()
{
    // A second activation must stop here: scanEndpoints adds a socket for every endpoint without
    // looking for existing ones, so running it again would double them.
    if (connected_)
        return true;
    client_ = 0;
    if (midi::clientCreate(clientName(), &coreMidiNotifyProc, this, &client_) != midi::kStatusOk || !client_) {
        client_ = 0;
        showConnectFailure();
        return false;
    }
    // A port that cannot be created does not fail the activation. Its handle stays 0, and that
    // direction is then idle: openSource refuses to open without an input port, and sendList sends
    // nothing without an output port.
    if (midi::inputPortCreate(client_, "Input", &coreMidiReadProc, this, &inputPort_) != midi::kStatusOk)
        inputPort_ = 0;
    if (midi::outputPortCreate(client_, "Output", &outputPort_) != midi::kStatusOk)
        outputPort_ = 0;
    // The sockets have to exist before the base class activates its ports. Those that
    // updateSockets adds later are activated there one by one.
    scanEndpoints();
    PMidiInterface::activatePorts();
    // Until this is set coreMidiNotifyProc ignores notifications, so one that arrives during the
    // scan does not start updateSockets on a half-built list.
    connected_ = true;
    readOutputLatency();
    return true;
}

void POSXMidi::readOutputLatency()
{
    uint64_t nanos = 0;
    if (!outputPort_ || midi::getOutputLatency(outputPort_, &nanos) != midi::kStatusOk)
        nanos = 0;
    // Nanoseconds become seconds: 5,000,000 is stored as 0.005. Without a port or an answer it is
    // 0. Relaxed order is enough because the value stands alone and no other data is published
    // with it.
    gOutputLatency.store(double(nanos) / 1e9, std::memory_order_relaxed);
}

double POSXMidi::getOutputLatency() { return gOutputLatency.load(std::memory_order_relaxed); }

// Directions are named from the studio's side: a MIDI source delivers events into the studio, so
// its socket is an output of this device, and a destination's socket is an input.
bool POSXMidi::scanEndpoints()
{
    if (!valid_ || !client_)
        return false;
    PPort* firstSource = nullptr;
    PPort* firstDestination = nullptr;
    const int32_t sources = midi::getNumberOfSources();
    for (int32_t i = 0; i < sources; ++i) {
        const midi::EndpointRef endpoint = midi::getSource(i);
        const std::string display = endpointName(endpoint);
        const std::string unique = uniqueNameOf(endpoint, display);
        auto* socket = new POSXMidiInSocket(this, unique.c_str(), endpoint, display.c_str());
        if (!firstSource)
            firstSource = socket;
        addOutput(socket, true);
    }
    const int32_t destinations = midi::getNumberOfDestinations();
    for (int32_t i = 0; i < destinations; ++i) {
        const midi::EndpointRef endpoint = midi::getDestination(i);
        const std::string display = endpointName(endpoint);
        const std::string unique = uniqueNameOf(endpoint, display);
        auto* socket = new POSXMidiOutSocket(this, unique.c_str(), endpoint, display.c_str());
        if (!firstDestination)
            firstDestination = socket;
        addInput(socket, true);
    }
    // Only an empty default is filled, so a port chosen before stays chosen. The first endpoint
    // listed in each direction is the candidate.
    if (PStudio* studio = PStudio::getStudio()) {
        if (firstSource && !studio->getDefaultOutputPort())
            studio->setDefaultOutputPort(firstSource);
        if (firstDestination && !studio->getDefaultInputPort())
            studio->setDefaultInputPort(firstDestination);
    }
    return true;
}

bool POSXMidi::deactivatePorts(bool flag)
{
    // Cleared first, so that a notification during the teardown does not add sockets again.
    connected_ = false;
    // Disconnecting a source socket closes it, which disconnects its source; the removal
    // itself runs under the interface's lock, which the dispatch holds while it walks the
    // sockets.
    for (int32_t i = getNumInputs() - 1; i >= 0; --i)
        if (PPort* port = getInput(i)) {
            // The loop counts down, so removing a port does not shift the ones still to be
            // visited.
            port->disconnectAll();
            removeInput(port);
        }
    for (int32_t i = getNumOutputs() - 1; i >= 0; --i)
        if (PPort* port = getOutput(i)) {
            port->disconnectAll();
            removeOutput(port);
        }
    PMidiInterface::deactivatePorts(flag);
    // The ports go only after the sockets, because closeSource needs the input port to disconnect
    // its source. The client that they were created from goes last.
    if (inputPort_)
        midi::portDispose(inputPort_);
    if (outputPort_)
        midi::portDispose(outputPort_);
    if (client_)
        midi::clientDispose(client_);
    inputPort_ = 0;
    outputPort_ = 0;
    client_ = 0;
    gOutputLatency.store(0.0, std::memory_order_relaxed);
    return true;
}

void POSXMidi::flushBeforeRebuild()
{
    // One hold of the lock spans all the sockets, as flushNoteOffs is called under the dispatch
    // lock here and in updateSockets alike.
    std::lock_guard<FLock> hold(getDispatchLock());
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* socket = dynamic_cast<POSXMidiOutSocket*>(getInput(i)))
            socket->flushNoteOffs();
}

void POSXMidi::coreMidiReadProc(const midi::PacketList& list, void*, void* connectionRefCon)
{
    // The pointer is the socket that openSource passed when it connected the source. It must
    // therefore stay alive while connected, which is why the socket's destructor closes the
    // source.
    if (connectionRefCon)
        static_cast<POSXMidiInSocket*>(connectionRefCon)->receivePackets(list);
}

// Compares the endpoints listed now with the existing sockets, so that unaffected ones keep their
// connections. With sockets for A and B and a new list of B and C, A is removed, B is marked as
// kept and C gets a new socket.
bool POSXMidi::updateSockets()
{
    if (!valid_ || !client_)
        return false;
    struct Listed {
        midi::EndpointRef endpoint;
        std::string unique;
        std::string display;
        bool kept = false;
    };
    auto list = [](bool sources) {
        std::vector<Listed> listed;
        const int32_t n = sources ? midi::getNumberOfSources() : midi::getNumberOfDestinations();
        for (int32_t i = 0; i < n; ++i) {
            const midi::EndpointRef endpoint = sources ? midi::getSource(i) : midi::getDestination(i);
            std::string display = endpointName(endpoint);
            std::string unique = uniqueNameOf(endpoint, display);
            listed.push_back({endpoint, std::move(unique), std::move(display)});
        }
        return listed;
    };
    std::vector<Listed> sources = list(true);
    std::vector<Listed> destinations = list(false);
    // A socket stays while its endpoint is listed under the same handle and unique name.
    auto keep = [](std::vector<Listed>& listed, midi::EndpointRef endpoint, const char* unique, PPort& socket) {
        // The kept mark lets an entry match one socket at most, and entries still unmarked at the
        // end are the new ones. The display name takes no part in the match: a changed one only
        // renames the port.
        for (Listed& l : listed)
            if (!l.kept && l.endpoint == endpoint && l.unique == unique) {
                l.kept = true;
                if (l.display != socket.getPortName().text())
                    socket.setPortName(l.display.c_str());
                return true;
            }
        return false;
    };
    for (int32_t i = getNumInputs() - 1; i >= 0; --i) {
        auto* socket = dynamic_cast<POSXMidiOutSocket*>(getInput(i));
        // A port that is not one of this file's sockets is left alone.
        if (!socket || keep(destinations, socket->getEndpoint(), socket->getName().text(), *socket))
            continue;
        {
            // Note-offs must go out while the socket is still in place. The braces give up the
            // lock before the socket is disconnected and removed.
            std::lock_guard<FLock> hold(getDispatchLock());
            socket->flushNoteOffs();
        }
        socket->disconnectAll();
        removeInput(socket);
    }
    for (int32_t i = getNumOutputs() - 1; i >= 0; --i) {
        auto* socket = dynamic_cast<POSXMidiInSocket*>(getOutput(i));
        if (!socket || keep(sources, socket->getEndpoint(), socket->getName().text(), *socket))
            continue;
        socket->disconnectAll();
        removeOutput(socket);
    }
    for (const Listed& l : sources)
        if (!l.kept) {
            auto* socket = new POSXMidiInSocket(this, l.unique.c_str(), l.endpoint, l.display.c_str());
            addOutput(socket, true);
            // The base class's activation has already run by now, so a late socket needs its own
            // call.
            socket->activate();
        }
    for (const Listed& l : destinations)
        if (!l.kept) {
            auto* socket = new POSXMidiOutSocket(this, l.unique.c_str(), l.endpoint, l.display.c_str());
            addInput(socket, true);
            socket->activate();
        }
    // Runs after the removals and additions, so a default that is empty at this point gets the
    // first port of the new list.
    if (PStudio* studio = PStudio::getStudio()) {
        if (!studio->getDefaultOutputPort() && getNumOutputs() > 0)
            studio->setDefaultOutputPort(getOutput(0));
        if (!studio->getDefaultInputPort() && getNumInputs() > 0)
            studio->setDefaultInputPort(getInput(0));
    }
    return true;
}

void POSXMidi::coreMidiNotifyProc(const midi::Notification& notification, void* refCon)
{
    auto* self = static_cast<POSXMidi*>(refCon);
    // Covers the time before activation has finished and after deactivation has begun. Messages
    // other than the two below are ignored.
    if (!self || !self->connected_)
        return;
    if (notification.messageID == midi::kNotifyLatencyChanged)
        self->readOutputLatency();
    else if (notification.messageID == midi::kNotifySetupChanged)
        self->updateSockets();
}

// --- POSXMidiInSocket -----------------------------------------------------------------------

POSXMidiInSocket::POSXMidiInSocket(POSXMidi* interface, const char* uniqueName, midi::EndpointRef source,
                                   const char* displayName)
    : PMidiInSocket(interface, uniqueName), source_(source)
{
    // The node's name is the unique name, which updateSockets compares; the port name is the text
    // that may change while the socket lives.
    setPortName(displayName);
}

POSXMidiInSocket::~POSXMidiInSocket() { closeSource(); }

bool POSXMidiInSocket::openSource()
{
    if (isOpen())
        return true;
    auto* interface = static_cast<POSXMidi*>(getInterface());
    if (!interface || !interface->getInputPort())
        return false;
    // Passing this socket as the connection's pointer is what lets coreMidiReadProc find it again.
    // The socket counts as open only if the backend accepts.
    if (midi::portConnectSource(interface->getInputPort(), source_, this) == midi::kStatusOk)
        setOpen(true);
    return isOpen();
}

bool POSXMidiInSocket::closeSource()
{
    // Makes a repeated close harmless, such as the destructor's after an earlier close.
    if (!isOpen())
        return true;
    setOpen(false);
    auto* interface = static_cast<POSXMidi*>(getInterface());
    if (interface && interface->getInputPort())
        midi::portDisconnectSource(interface->getInputPort(), source_);
    // No packet of this source is being parsed any more.
    releasePending();
    // A message cut off by closing must not make the parser discard bytes after the source is
    // opened again.
    skipping_ = false;
    return true;
}

// The cast holds because parsePacket adopts nothing but PSysexEvents.
PSysexEvent* POSXMidiInSocket::pendingSysex() const { return static_cast<PSysexEvent*>(getPending()); }

void POSXMidiInSocket::receivePackets(const midi::PacketList& list)
{
    // Parsing state lives in the socket and not here, so a sysex may begin in one packet and end
    // in a later one, or in a later list.
    midi::Packet packet;
    for (bool more = list.first(packet); more; more = list.next(packet))
        parsePacket(packet);
}

void POSXMidiInSocket::appendToPending(const uint8_t* bytes, int32_t count)
{
    PSysexEvent* pending = pendingSysex();
    if (!pending)
        return;
    // The sum is made in 64 bits so that it cannot overflow before the comparison. If the limit is
    // passed or the append fails, the whole message is dropped, not shortened, and skipping_ makes
    // the parser discard the rest of its bytes.
    if (int64_t(pending->getDataLength()) + count > kMaximumSysexLength || !pending->append(bytes, count)) {
        releasePending();
        skipping_ = true;
    }
}

void POSXMidiInSocket::deliverPending()
{
    auto* pending = static_cast<PSysexEvent*>(getPending());
    if (!pending)
        return;
    // The extra reference keeps the event alive while the socket lets go of it; deliver gives that
    // reference up. Emptying the socket first also means nothing is pending while the event is
    // being sent.
    pending->retain();
    releasePending();
    deliver(pending);
}

// Takes over the caller's reference and releases it at the end, so callers must not touch the
// event afterwards.
void POSXMidiInSocket::deliver(PMidiEvent* event)
{
    event->setFlag(PMidiEvent::kLiveInputFlag, true);
    sendEvent(event);
    // Sysex, system common and real-time messages do not show as activity. The value merges both
    // data bytes: note 60 with velocity 100 is 0x3C | 0x64 = 0x7C, or 124.
    if (std::strcmp(event->getClassName(), "PSysexEvent") != 0 && event->getStatus() < 0xF1)
        TransportActivity::showMidiInActivity((event->getData1() | event->getData2()) & 0x7F);
    event->release();
}

void POSXMidiInSocket::handleRealTime(uint8_t status, double time)
{
    if (dataBytesOf(status) != 0)
        return; // F9, FD, FF make no event
    auto* event = new PMidiEvent(status, 0, 0);
    event->setTime(time);
    deliver(event);
}

// Works byte by byte, with the open sysex or the skipping state carried over from earlier packets.
// For F0 01 02 F8 03 F7 the F8 is delivered first, as its own event, and then the sysex as F0 01
// 02 03 F7.
void POSXMidiInSocket::parsePacket(const midi::Packet& packet)
{
    // Event times are in seconds, so 1,500,000,000 ns gives 1.5. A zero stamp stays 0.0 and is not
    // converted.
    const double time = packet.timeStamp ? double(midi::convertHostTimeToNanos(packet.timeStamp)) / 1e9 : 0.0;
    const uint8_t* data = packet.data;
    const int32_t length = packet.length;
    int32_t i = 0;
    while (i < length) {
        const uint8_t b = data[i];
        // Inside a sysex, data bytes belong to that message, so they must be handled before the
        // code below, which drops data bytes without a status.
        if (getPending() || skipping_) {
            if (b < 0x80) {
                // A run of data bytes goes in at once.
                int32_t end = i;
                while (end < length && data[end] < 0x80)
                    ++end;
                if (!skipping_)
                    appendToPending(data + i, end - i);
                i = end;
                continue;
            }
            if (b >= 0xF8) {
                // Real-time messages may come between the bytes of a message.
                handleRealTime(b, time);
                ++i;
                continue;
            }
            if (b == 0xF7) {
                if (skipping_)
                    skipping_ = false;
                else {
                    // The closing F7 is stored as part of the message. If it does not fit,
                    // appendToPending has dropped the message and deliverPending finds nothing to
                    // send.
                    appendToPending(&b, 1);
                    deliverPending();
                }
                ++i;
                continue;
            }
            // A new F0 drops the pending message; any other status closes it first.
            if (skipping_)
                skipping_ = false;
            else if (b == 0xF0)
                releasePending();
            else {
                const uint8_t end = 0xF7;
                appendToPending(&end, 1);
                deliverPending();
                // The closing byte may have failed to fit and raised the flag, but that message
                // has ended. Control then falls through, so the status in b is parsed as a message
                // of its own.
                skipping_ = false;
            }
        }
        if (b == 0xF0) {
            auto* sysex = new PSysexEvent();
            sysex->setTime(time);
            adoptPending(sysex);
            // The F0 is stored too, so the event holds the complete message with both of its
            // framing bytes.
            appendToPending(&b, 1);
            ++i;
            continue;
        }
        // Stepping on before the checks guarantees progress even for bytes that make no event. In
        // 90 3C 64 40 50 the last two bytes are passed over one at a time.
        ++i;
        if (b < 0x80)
            continue; // no running status
        // A stray F7 with no sysex open ends here, as it has no byte count.
        const int32_t count = dataBytesOf(b);
        if (count < 0)
            continue;
        auto* event = new PMidiEvent(b, 0, 0);
        event->setTime(time);
        // Data bytes follow in this packet; a status byte is never taken as one.
        bool taking = true;
        // Both values start at 0 and keep it when a byte is not there. In 90 3C F8 the first byte
        // is taken, F8 stops the loop, and the event goes out with 0 as its second value; F8 is
        // then read as the next message.
        for (int32_t k = 0; k < count && taking; ++k) {
            taking = i < length && data[i] < 0x80;
            if (taking)
                k == 0 ? event->setData1(data[i++]) : event->setData2(data[i++]);
        }
        deliver(event);
    }
}

// --- POSXMidiOutSocket ----------------------------------------------------------------------

POSXMidiOutSocket::POSXMidiOutSocket(POSXMidi* interface, const char* uniqueName, midi::EndpointRef destination,
                                     const char* displayName)
    : PMidiOutSocket(interface, uniqueName), destination_(destination)
{
    setPortName(displayName);
}

bool POSXMidiOutSocket::openDestination()
{
    // Nothing is connected in the backend: sendList names the destination with each send, so
    // opening only sets the flag and cannot fail.
    setOpen(true);
    return true;
}

bool POSXMidiOutSocket::closeDestination()
{
    setOpen(false);
    return true;
}

// Returns how many bytes to send, or 0 for an event with no short form, sysex included. The buffer
// must hold three bytes even for shorter messages, because all three are written: for status 0xC0
// the result is 2 and out[2] is not sent.
int32_t encodeShortMessage(const PMidiEvent& event, uint8_t out[3])
{
    const uint8_t status = event.getStatus();
    const int32_t data = status >= 0x80 ? dataBytesOf(status) : -1;
    if (data < 0)
        return 0;
    const int32_t count = data + 1;
    // The length was chosen from getStatus(), but the byte sent is the raw status. Masking the
    // data keeps the top bit clear, so a receiver cannot take it for a status.
    out[0] = event.getRawStatus();
    out[1] = uint8_t(event.getData1() & 0x7F);
    out[2] = uint8_t(event.getData2() & 0x7F);
    return count;
}

void POSXMidiOutSocket::sendList(const midi::PacketList& list)
{
    auto* interface = static_cast<POSXMidi*>(getInterface());
    if (interface && interface->getOutputPort())
        midi::send(interface->getOutputPort(), destination_, list);
}

void POSXMidiOutSocket::send(PMidiEvent* event)
{
    if (!event)
        return;
    alignas(8) uint8_t buffer[kPacketListSize];
    midi::PacketListBuilder builder(buffer, sizeof buffer);
    const double time = event->getTime();
    // The reverse of the parser's conversion: seconds become nanoseconds and then host time, and a
    // time of zero or less becomes stamp 0.
    const uint64_t stamp = time > 0.0 ? midi::convertNanosToHostTime(uint64_t(time * 1e9)) : 0;
    if (event->getStatus() == 0xF0) {
        const auto* sysex = dynamic_cast<const PSysexEvent*>(event);
        const int32_t total = sysex ? sysex->getDataLength() : 0;
        uint8_t piece[kSysexPacketSize];
        // Walks the chain once: the chunk and the place in it carry over between packets.
        const PSysexChunk* chunk = sysex ? sysex->getChunk() : nullptr;
        int32_t inChunk = 0;
        // Each piece goes out in a list of its own, all with the same stamp. If kSysexPacketSize
        // were 256, a message of 600 bytes would go as 256, 256 and 88. An event with sysex status
        // that is not a PSysexEvent has a total of 0 and sends nothing.
        for (sendOffset_ = 0; sendOffset_ < total;) {
            const int32_t n = std::min(kSysexPacketSize, total - sendOffset_);
            for (int32_t k = 0; k < n; ++k) {
                // A loop and not a single step, so that empty chunks are passed over.
                while (chunk && inChunk >= chunk->getOwnLength()) {
                    chunk = chunk->getNextChunk();
                    inChunk = 0;
                }
                // If the chain ends before the stated length, zeros fill the rest and no null
                // chunk is read.
                piece[k] = chunk ? chunk->getData()[inChunk++] : 0;
            }
            // The builder and its buffer are reused, so the previous piece must be cleared first.
            builder.clear();
            builder.add(stamp, piece, uint16_t(n));
            sendOffset_ += n;
            sendList(builder.list());
        }
        sendOffset_ = 0;
        return;
    }
    uint8_t bytes[3];
    const int32_t count = encodeShortMessage(*event, bytes);
    if (count == 0)
        return;
    builder.add(stamp, bytes, uint16_t(count));
    sendList(builder.list());
}

// --- Registration and start-up --------------------------------------------------------------

void registerOSXMidiClasses()
{
    registerClass<POSXMidi>(PMidiInterface::classRecord(), &createDefaultInstance<POSXMidi>);
    // The sockets get no default creator because their constructors need an interface and an
    // endpoint.
    registerClass<POSXMidiInSocket>(PMidiInSocket::classRecord(), nullptr);
    registerClass<POSXMidiOutSocket>(PMidiOutSocket::classRecord(), nullptr);
}

bool startOSXMidi()
{
    // Only into a program's studio, which owns it: a device of no studio would outlive its
    // start.
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return true;
    auto* device = new POSXMidi();
    // An invalid device was never given to the studio, so it is released here. The start still
    // reports success, and getGlobal() stays null.
    if (!device->isValid()) {
        device->release();
        return true;
    }
    // Set before the device is added, so code that runs during addDevice can already find it
    // through getGlobal().
    gGlobal = device;
    studio->addDevice(device, PDeviceDescription::kFixed);
    return true;
}

void registerOSXMidiHooks()
{
    // As function-local statics the hooks are created on the first call, and further calls add
    // nothing. The terminator has no work of its own; the device's destructor does the closing.
    static FInitializer start(&startOSXMidi, "POSXMidi", nullptr, FHookScope::kProgram);
    static FTerminator end([] { return true; }, "POSXMidi", FHookScope::kProgram);
}

} // namespace lumetra
