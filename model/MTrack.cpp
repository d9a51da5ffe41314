/*
 * Links a track to a device, a device channel or a port according to the kind in its connection
 * record, and saves and loads that record. connect() resolves the record into device_ and joins
 * the ports; disconnect() undoes this and needs the same record to find what to give back. For
 * kByNameAndIndex, the channel's settings live in channelSetup_ while the track holds no channel:
 * they are read into the channel on connecting and taken from it on disconnecting or saving.
 * Playback events wait in a sorted queue under a lock of its own.
 */
#include "model/MTrack.h"

#include <mutex>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MRoot.h"
#include "model/MStoredBounds.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/tree/FNode.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <limits>

namespace lumetra {

namespace {

// Gives the caller one reference. The byte order is fixed here because the stream is written and
// read by separate archives; loadAttributes() sets the same value on a stream it receives.
FMemoryStream* newSetupStream()
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = 1;
    return stream;
}

// Both loaders check this before the kind reaches a switch. It treats the kinds as one unbroken
// run from kByName to kBoundObject.
bool isKind(int64_t kind) { return kind >= MTrack::kByName && kind <= MTrack::kBoundObject; }

// A kind 5 record without its object has no stored form: it is stored as no connection.
int16_t storedKind(const PortReference& connection)
{
    if (connection.kind == MTrack::kBoundObject && !dynamic_cast<FNodeID*>(connection.boundObject))
        return int16_t(MTrack::kNoConnection);
    return int16_t(connection.kind);
}

} // namespace

MTrack::MTrack() = default;

MTrack::MTrack(MRoot* root, const PortReference& connection) : connection_(connection), root_(root) {}

// The settings stream is handed over, not shared: the copy takes the only reference and the source
// is left with null. A source that still has its channel gets a new stream at its next
// storeChannelSettings().
MTrack::MTrack(const MTrack& other)
    : FShared(other), number_(other.number_), connection_(other.connection_), root_(other.root_)
{
    channelSetup_ = other.channelSetup_;
    other.channelSetup_ = nullptr;
}

MTrack::~MTrack()
{
    // A track that goes while connected leaves nothing that points at it.
    if (connected_ && root_)
        root_->removePlayContextReceiver(this);
    // The channel may serve another track by now, so the link is cleared only if it still names
    // this one.
    if (auto* channel = dynamic_cast<PChannel*>(device_); channel && channel->getServedTrack() == this)
        channel->setServedTrack(nullptr);
    if (channelSetup_)
        channelSetup_->release();
}

// ---- Connection

bool MTrack::setDevice(PDeviceNode* device)
{
    if (!device) {
        device_ = nullptr;
        return true;
    }
    // A device that is not a channel is just remembered; only a channel needs its ports joined
    // again.
    if (!dynamic_cast<PChannel*>(device)) {
        device_ = device;
        return true;
    }
    // Replacing a channel on a connected track takes a full disconnect() and connect(), so that
    // the old ports and served track are let go. When connect() itself calls in with device_ still
    // null, neither branch runs and the channel is simply taken; connect() joins the ports
    // afterwards.
    const bool wasConnected = connected_;
    if (connected_ && device_)
        disconnect();
    device_ = device;
    if (wasConnected && !connected_)
        connect();
    return true;
}

void MTrack::reconnect()
{
    if (connected_) {
        disconnect();
        device_ = nullptr;
        connect();
    } else {
        // connectByNameAndIndex() keeps a device that is already set, so the pointer is dropped
        // here to make the next connect() look it up again.
        device_ = nullptr;
    }
}

// Only the record changes; a live connection stays as it is until reconnect(). disconnect() reads
// the record as it stands at that moment.
void MTrack::setPortReference(const PortReference& connection) { connection_ = connection; }

bool MTrack::setKindFlag(bool on)
{
    kindFlag_ = on;
    return true;
}

bool MTrack::connect()
{
    if (connected_)
        return false;
    // Set before the lookup, so a nested connect() returns at once and setDevice() sees the track
    // as connected.
    connected_ = true;
    if (root_)
        root_->addPlayContextReceiver(this);
    // The name pointer below refers to this copy, so it stays valid even if connection_ is
    // replaced during the lookup.
    const PortReference connection(connection_);
    PStudio* studio = PStudio::getStudio();
    const char* name = connection.deviceName.text();
    switch (connection.kind) {
    case kByName:
        setDevice(studio ? studio->findDeviceByName(name) : nullptr);
        break;
    case kByNameAndIndex:
        connectByNameAndIndex(connection);
        break;
    case kPortToPort:
        if (PPort* output = getOutputPort()) {
            if (studio)
                studio->addConnection(output, connection);
            deferChanged(kHintConnection);
            // A port-to-port link has no channel in device_, so the channel step below is skipped.
            // Without an output port the case falls out of the switch and the track still counts
            // as connected.
            return true;
        }
        break;
    case kByNameAndIndexNoSettings:
        if (PDevice* device = studio ? studio->findDeviceByName(name) : nullptr)
            setDevice(device->getChannel(connection.index));
        break;
    case kBoundObject:
        if (auto* id = dynamic_cast<FNodeID*>(connection.boundObject); id && studio) {
            // The path is read like a stream, so an earlier lookup would have left it at its end.
            id->rewind();
            setDevice(studio->findNodeByPath(*id));
        }
        break;
    default:
        break;
    }
    linkChannelPorts();
    deferChanged(kHintConnection);
    return true;
}

// Joins up to two pairs: the track's output to the channel's input, and the channel's output to
// the track's input. Each port drops its earlier connections first, so each pair is exclusive. A
// pair that lacks a port is skipped, and the channel is marked as serving this track once at least
// one pair is joined.
void MTrack::linkChannelPorts()
{
    auto* channel = dynamic_cast<PChannel*>(device_);
    if (!channel)
        return;
    PPort* output = getOutputPort();
    PPort* channelInput = channel->getInputPort();
    if (output && channelInput) {
        output->disconnectAll();
        channelInput->disconnectAll();
        output->connect(channelInput);
        channel->setServedTrack(this);
    }
    PPort* channelOutput = channel->getOutputPort();
    PPort* input = getInputPort();
    if (channelOutput && input) {
        channelOutput->disconnectAll();
        input->disconnectAll();
        channelOutput->connect(input);
        channel->setServedTrack(this);
    }
}

void MTrack::connectByNameAndIndex(const PortReference& connection)
{
    // A channel already chosen through setDevice() is kept, and its settings are not overwritten.
    if (device_)
        return;
    PStudio* studio = PStudio::getStudio();
    PDevice* device = studio ? studio->findDeviceByName(connection.deviceName.text()) : nullptr;
    if (!device)
        return;
    PDeviceNode* node = device->getChannelForTrack(connection.index, number_);
    if (!node)
        return;
    auto* channel = dynamic_cast<PChannel*>(node);
    // Stored settings go back into the channel; if they can't be read, the channel is reset
    // instead of staying half filled. A track without a stream starts with a reset channel and an
    // empty stream.
    if (channelSetup_) {
        channelSetup_->rewind();
        if (channel) {
            FBinaryArchive archive(channelSetup_, false);
            archive.setClassFilter(&PChannel::settingsClasses());
            if (!channel->readSettings(archive))
                channel->resetSettings();
        }
    } else {
        channelSetup_ = newSetupStream();
        if (channel)
            channel->resetSettings();
    }
    // Assigned directly, not through setDevice(), because connect() joins the ports right after
    // this.
    device_ = node;
}

// Overwrites channelSetup_ with the channel's current settings. It returns false and leaves the
// stream alone when device_ is not a channel.
bool MTrack::storeChannelSettings()
{
    auto* channel = dynamic_cast<PChannel*>(device_);
    if (!channel)
        return false;
    if (!channelSetup_)
        channelSetup_ = newSetupStream();
    channelSetup_->rewind();
    // The inner scope ends the archive before the stream is cut.
    bool ok;
    {
        FBinaryArchive archive(channelSetup_, true);
        ok = channel->writeSettings(archive);
    }
    // The stream is reused, so shorter settings would leave an old tail: 200 bytes written over
    // 300 would keep the last 100.
    channelSetup_->truncate();
    return ok;
}

void MTrack::disconnectByNameAndIndex()
{
    PStudio* studio = PStudio::getStudio();
    PDevice* device = studio && device_ ? studio->findDeviceByName(connection_.deviceName.text()) : nullptr;
    if (!device)
        return;
    // The order matters: the settings are saved while the track still holds the channel, then
    // device_ is cleared, and only then does the device get the channel back.
    storeChannelSettings();
    PDeviceNode* channel = device_;
    device_ = nullptr;
    device->returnChannel(channel);
}

void MTrack::disconnect()
{
    if (!connected_)
        return;
    // Cleared first, so that a nested disconnect() does nothing.
    connected_ = false;
    PPort* output = getOutputPort();
    if (output)
        output->disconnectAll();
    if (PPort* input = getInputPort())
        input->disconnectAll();
    if (root_)
        root_->removePlayContextReceiver(this);
    // Done before the switch, since the kByNameAndIndex case gives the channel back and clears
    // device_.
    if (auto* channel = dynamic_cast<PChannel*>(device_); channel && channel->getServedTrack() == this)
        channel->setServedTrack(nullptr);
    switch (connection_.kind) {
    case kPortToPort:
        if (PStudio* studio = PStudio::getStudio(); studio && output)
            studio->removeConnection(output, connection_);
        break;
    case kByNameAndIndex:
        disconnectByNameAndIndex();
        break;
    default:
        break;
    }
    device_ = nullptr;
    deferChanged(kHintConnection);
}

// The number also matters at connection time, when connectByNameAndIndex() passes it to the device
// to choose a channel. A channel already held is told at once.
void MTrack::setNumber(int32_t number)
{
    number_ = number;
    if (auto* channel = dynamic_cast<PChannel*>(device_))
        channel->setSetNumber(number);
}

// ---- Playback

double MTrack::getPreparedUntil() const { return gTransport().getPositionSeconds(); }

// Restarts playback if the changed range touches what is prepared or, in a cycle, what may come
// round again. With a cycle from 4 to 8 and the position at 6, a change from 5 to 5.5 restarts
// because the next pass plays it, while one from 1 to 3 does not.
void MTrack::invalidateRange(double from, double to)
{
    TGTransport& transport = gTransport();
    const double position = transport.getPositionSeconds();
    if (transport.isInsideCycle()) {
        if (from > transport.getRightLocator().getValue())
            return;
        // Inside the cycle, or about to be played on this pass.
        if (to >= transport.getLeftLocator().getValue() || to >= position)
            restartPlayback();
        return;
    }
    // Outside a cycle, what has been passed no longer matters. With position and prepared limit
    // both at 10, a change from 8 to 12 restarts, but 5 to 10 and 11 to 12 do not.
    if (to <= position)
        return;
    if (from < getPreparedUntil())
        restartPlayback();
}

// ---- Persistence

void MTrack::refreshPortNames()
{
    PPort* output = getNamingOutputPort();
    PPort* peer = output ? output->getConnection(0) : nullptr;
    PDevice* owner = peer ? peer->getOwner() : nullptr;
    if (!owner)
        return;
    connection_.deviceName = owner->getName();
    connection_.portName = peer->getName();
}

// The order is kind, device name, index, then data that depends on the kind; read() must follow
// the same order.
bool MTrack::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    if (connection_.kind == kPortToPort)
        refreshPortNames();
    const int16_t kind = storedKind(connection_);
    if (!stream->writeInt16(kind) || !archive.writeString(connection_.deviceName) ||
        !stream->writeInt32(connection_.index))
        return false;
    switch (kind) {
    case kPortToPort:
        if (!archive.writeString(connection_.portName))
            return false;
        break;
    case kByNameAndIndex: {
        // While a channel is held, the stream may be older than the channel's settings, so it is
        // refreshed before its size is taken.
        if (device_)
            storeChannelSettings();
        const int64_t size = channelSetup_ ? channelSetup_->getSize() : 0;
        if (size > int64_t(std::numeric_limits<uint32_t>::max()) || !stream->writeUInt32(uint32_t(size)))
            return false;
        if (size > 0 && stream->write(channelSetup_->getBuffer(), size) != size)
            return false;
        break;
    }
    case kBoundObject:
        if (!archive.writeContents(connection_.boundObject))
            return false;
        break;
    default:
        break;
    }
    return archive.getError() == kArchiveNoError;
}

// Everything is read into locals first, so each early return leaves the connection and the
// settings stream unchanged.
bool MTrack::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t kind = 0;
    CmStr deviceName;
    int32_t index = 0;
    if (!stream || !stream->readInt16(kind) || !isKind(kind) || !archive.readString(deviceName))
        return false;
    // Class version 0 stored the index in 16 bits; later versions use 32.
    if (archive.getStoredClassVersion("MTrack") == 0) {
        int16_t shortIndex = 0;
        if (!stream->readInt16(shortIndex))
            return false;
        index = shortIndex;
    } else if (!stream->readInt32(index)) {
        return false;
    }
    PortReference connection;
    connection.kind = kind;
    connection.deviceName = deviceName;
    connection.index = index;
    switch (kind) {
    case kPortToPort:
        if (!archive.readString(connection.portName))
            return false;
        break;
    case kByNameAndIndex: {
        uint32_t size = 0;
        if (!stream->readUInt32(size))
            return false;
        // Bounded before anything is made: by the bytes that remain and by the largest
        // settings a channel stores.
        const int64_t remaining = remainingBytes(stream);
        // A negative remainder means the length is unknown, and then only the fixed limit applies.
        if (size > kMaxChannelSetup || (remaining >= 0 && int64_t(size) > remaining))
            return false;
        FMemoryStream* setup = newSetupStream();
        if (size > 0 && !setup->reserve(size)) {
            setup->release();
            return false;
        }
        uint8_t piece[4096];
        // Copies in pieces of at most 4096 bytes: a size of 10000 takes 4096, 4096 and 1808. A
        // short read or write drops the new stream and keeps the old one.
        for (uint32_t done = 0; done < size;) {
            const uint32_t want = std::min<uint32_t>(size - done, sizeof piece);
            if (!stream->readBytes(piece, want) || setup->write(piece, want) != want) {
                setup->release();
                return false;
            }
            done += want;
        }
        setup->rewind();
        if (channelSetup_)
            channelSetup_->release();
        channelSetup_ = setup;
        break;
    }
    case kBoundObject: {
        auto* id = dynamic_cast<FNodeID*>(connection_.boundObject);
        // Reading goes into a clone or a new object, so a failure does not disturb the path in
        // use.
        FNodeID* read = id ? static_cast<FNodeID*>(id->clone()) : new FNodeID;
        if (!archive.readContents(read)) {
            read->release();
            return false;
        }
        connection.boundObject = read; // the record owns it
        break;
    }
    default:
        break;
    }
    connection_ = connection;
    return archive.getError() == kArchiveNoError;
}

bool MTrack::saveAttributes(FAttributes& attributes)
{
    if (connection_.kind == kPortToPort)
        refreshPortNames();
    const int16_t kind = storedKind(connection_);
    attributes.setInt("Connection Type", kind);
    attributes.setString("Device Name", connection_.deviceName, true);
    attributes.setInt("Channel ID", connection_.index);
    if (kind == kPortToPort)
        attributes.setString("Port Name", connection_.portName, true);
    if (kind == kByNameAndIndex) {
        if (device_)
            storeChannelSettings();
        // An object is stored even when there are no settings yet, so the key is present for this
        // kind.
        if (!channelSetup_)
            channelSetup_ = newSetupStream();
        attributes.setObject("ChannelSetup", channelSetup_);
    }
    // Without the node path a bound connection could not be found again after loading.
    if (kind == kBoundObject)
        attributes.setObject("Bound Object", connection_.boundObject);
    return true;
}

// Refuses a missing or unknown kind and an index outside 32 bits. Other missing keys are
// tolerated: the new record keeps its defaults, and a missing setup leaves the current stream in
// place.
bool MTrack::loadAttributes(FAttributes& attributes)
{
    int64_t kind = 0;
    if (!attributes.getInt64("Connection Type", kind) || !isKind(kind))
        return false;
    PortReference connection;
    connection.kind = int32_t(kind);
    attributes.getString("Device Name", connection.deviceName);
    int64_t index = 0;
    if (attributes.getInt64("Channel ID", index)) {
        if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max())
            return false;
        connection.index = int32_t(index);
    }
    if (kind == kPortToPort)
        attributes.getString("Port Name", connection.portName);
    if (kind == kByNameAndIndex) {
        // A memory stream comes with a reference for the caller.
        if (auto* setup = dynamic_cast<FMemoryStream*>(attributes.getObject("ChannelSetup", "FMemoryStream"))) {
            setup->byteOrder = 1;
            setup->rewind();
            if (channelSetup_)
                channelSetup_->release();
            // The reference that came with the stream passes to the track, so no further one is
            // taken.
            channelSetup_ = setup;
        }
    }
    if (kind == kBoundObject) {
        if (CmObject* bound = attributes.getObject("Bound Object", "FMemoryStream")) {
            auto* stream = static_cast<FMemoryStream*>(bound);
            auto* id = new FNodeID;
            // The stored bytes are copied into a path object of the record's own, so the loaded
            // stream can be released below.
            if (stream->getSize() > 0)
                id->write(stream->getBuffer(), stream->getSize());
            id->rewind();
            connection.boundObject = id;
            bound->release();
        }
    }
    connection_ = connection;
    return true;
}

void registerTrackClasses()
{
    // The version registered here is the one read() checks to tell the width of the index.
    registerClass<MTrack>(FShared::classRecord(), &createDefaultInstance<MTrack>, MTrack::kStoredVersion);
}

// Shares its lock with flushQueue(), so a flush never meets a half-finished insertion. Events may
// arrive in any order; the insertion keeps the queue sorted.
void MTrack::queuePlaybackEvent(PEvent* event)
{
    std::lock_guard<FLock> hold(lock_);
    queue_.insertSorted(event);
}

void MTrack::flushQueue()
{
    std::lock_guard<FLock> hold(lock_);
    queue_.removeAll();
}

} // namespace lumetra
