/*
 * Puts a MIDI track into the project tree: an event that ties together a list node, an MMidiTrack
 * and an automation node, and passes channel, bank, patch and monitor settings between them and
 * the archive. New tracks come from create, which the registered component and track kind both
 * call; activate then settles a pending MIDI channel and starts following the mixer channel's
 * name, and deactivate undoes the following. A recorded part is fitted to the cycle or the bar
 * lines by the two adjust methods. MMidiTrackOperations turns transferred MIDI events into a new
 * part. The read and write methods share one field order and must change together.
 */
#include "midi/tracks/MMidiTrackEvent.h"

#include "devices/core/PDevice.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "editors/timeframework/MTransferTrack.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/MArchiveClasses.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// A null text counts as empty, so strcmp is not handed a null pointer.
bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }


// Registry entry that offers a MIDI track as the home for a MIDI part. The object passed in is
// only inspected: nothing here puts the part into the new track.
class MMidiTrackKind : public MTrackClassEntry {
public:
    MEvent* create(const MContext& context, CmObject* object) override { return createTrackFor(context, object); }
    bool accepts(const MContext&, CmObject* object) override { return acceptsEvent(object); }

    static MEvent* createTrackFor(const MContext& context, CmObject* source)
    {
        MMidiTrackEvent* track = MMidiTrackEvent::create(context.getRoot());
        if (!track)
            return nullptr;
        // Marks only tracks made for an object. Those made through createTrackComponent go without
        // the mark, so activate leaves their channel as it is.
        track->markPendingChannel();
        // A part kept in seconds gets a track kept in seconds.
        auto* part = dynamic_cast<MEvent*>(source);
        // Replaces the tempo-based domain that create may have set.
        if (part && part->isA("MMidiPartEvent") && part->getDomain().getId() == 1)
            track->setDomain(gSecondsDomain);
        return track;
    }
    static bool acceptsEvent(CmObject* object) { return object && object->isA("MMidiPartEvent"); }
};

MMidiTrackKind& midiTrackKind()
{
    // Allocated once and never deleted, so the address handed to registerInstance stays valid
    // until the process ends.
    static MMidiTrackKind* kind = new MMidiTrackKind;
    return *kind;
}

CmObject* createTrackComponent(CmObject* owner) { return MMidiTrackEvent::create(owner); }

} // namespace

// ---- Construction

MMidiTrackEvent::MMidiTrackEvent() { setTrackFlags(getTrackFlags() | kMidiTrackFlag); }

// Builds the three parts and hands each to the event. The release after each setter drops the
// constructor's own reference and leaves the event's as the one that keeps the object alive, which
// is why the track can still be used further down.
MMidiTrackEvent::MMidiTrackEvent(MRoot* root, const PortReference& connection, const char* name)
{
    auto* node = new MListNode(name);
    auto* track = new MMidiTrack(root, connection);
    setNode(node);
    setTrack(track);
    node->release();
    track->release();
    setTrackFlags(getTrackFlags() | kMidiTrackFlag);
    PortReference none;
    auto* automation = new MAutomationNode(root, none);
    automation->setName("Automation");
    setAutomation(automation);
    automation->release();
    if (PMidiChannel* channel = track->getChannel())
        channel->setParameter(PMidiChannel::kParameter4008, 0.0);
    // Has to follow setAutomation, because it finds the automation track through the event's node.
    applyAutomationDefaults();
}

// Passes on the source's own MMidiTrack and does not clone it here; a track event with a fresh
// MMidiTrack comes from copy mode 1.
MMidiTrackEvent::MMidiTrackEvent(const MMidiTrackEvent& other) : MTrackEvent(other)
{
    setTrack(other.getTrack());
}

// Ends the following of the channel's name value, so that a later name change is not reported to a
// destroyed event.
MMidiTrackEvent::~MMidiTrackEvent() { followChannelName(nullptr); }

// Runs at construction and again at the end of read, so the automation has the same step whatever
// the archive put there. Without a node or an automation track it does nothing.
void MMidiTrackEvent::applyAutomationDefaults()
{
    // MIDI values move in steps of 1/128.
    MAutomationNode* node = getAutomation();
    MAutomationTrack* automation = node ? node->getTrack() : nullptr;
    if (!automation)
        return;
    automation->setValueStep(kAutomationValueStep);
    automation->setSecondSetting(kAutomationSecondSetting);
}

// Prefers the studio's default MIDI output and otherwise takes the first port collected for MIDI
// events. Null means there is no studio or no such port.
PPort* MMidiTrackEvent::defaultOutputPort()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return nullptr;
    if (PPort* port = studio->getDefaultMidiOutput())
        return port;
    std::vector<PPort*> ports;
    studio->collectPorts(true, "PMidiEvent", 0, ports);
    return ports.empty() ? nullptr : ports.front();
}

// Describes the default output by device and port name, not by pointer. Without a port only the
// kind is set, and the result is still usable for constructing a track.
PortReference MMidiTrackEvent::defaultOutputConnection()
{
    PortReference connection;
    connection.kind = PortReference::kDevicePort;
    if (PPort* port = defaultOutputPort()) {
        if (PDevice* owner = port->getOwner())
            connection.deviceName = owner->getName();
        connection.portName = port->getPortName();
    }
    return connection;
}

// An owner that is no MRoot does not stop the creation: the track is made with a null root and
// keeps the domain it was constructed with.
MMidiTrackEvent* MMidiTrackEvent::create(CmObject* owner)
{
    auto* root = dynamic_cast<MRoot*>(owner);
    auto* track = new MMidiTrackEvent(root, defaultOutputConnection(), "MIDI");
    if (root)
        track->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    return track;
}

MMidiTrack* MMidiTrackEvent::getMidiTrack() const { return dynamic_cast<MMidiTrack*>(getTrack()); }

// The switch is a base of the track object itself, so the pointer is valid only as long as that
// track lives.
SoloMuteSwitch* MMidiTrackEvent::getSoloMuteSwitch() const
{
    MTrack* track = getTrack();
    if (!track || !track->isTypeOf("MMidiTrack"))
        return nullptr;
    return &static_cast<MMidiTrack*>(track)->getSoloMuteSwitch();
}

void MMidiTrackEvent::setMidiChannel(int32_t channel)
{
    if (MMidiTrack* track = getMidiTrack())
        track->setMidiChannel(channel);
}

// A missing track gives -1, the same value a new MMidiTrack starts with before a channel is set.
int32_t MMidiTrackEvent::getMidiChannel() const
{
    MMidiTrack* track = getMidiTrack();
    return track ? track->getMidiChannel() : -1;
}

// The mark waits in the attributes until the first activate, which chooses the number from the
// mixer's channel count at that moment.
void MMidiTrackEvent::markPendingChannel() { getAttributes().setInt64(kPendingChannelId, 1); }

bool MMidiTrackEvent::isRecordOnSelectedTrack() { return MTrackEvent::isRecordOnSelectEnabled(); }
void MMidiTrackEvent::setRecordOnSelectedTrack(bool on) { MTrackEvent::setRecordOnSelectEnabled(on); }

// ---- Channel

UValue* MMidiTrackEvent::channelValue(int32_t tag) const
{
    // Null when the track, its channel or the value for the tag is missing, so callers test the
    // result before reading it.
    MMidiTrack* track = getMidiTrack();
    PMidiChannel* channel = track ? track->getChannel() : nullptr;
    return channel ? channel->queryParameterKind5(tag) : nullptr;
}

// A change of the followed channel name is consumed here; the base class sees only the other
// notifications.
void MMidiTrackEvent::update(CmObject* sender, int32_t hint)
{
    if (channelNameChanged(sender, hint))
        return;
    MTrackEvent::update(sender, hint);
}

bool MMidiTrackEvent::activate()
{
    if (getAttributes().getInt64Value(kPendingChannelId) == 1) {
        // The mark goes before the channel is set, so a later activation keeps whatever channel
        // the track has by then.
        getAttributes().remove(kPendingChannelId);
        // Spreads new tracks over the 16 MIDI channels, counted from 0: with 5 mixer channels the
        // track gets 5, with 18 it wraps to 2.
        setMidiChannel(PMidiMixerDevice::instance().getChannelCount() % 16);
    }
    if (UValue* name = channelValue(PMidiChannel::kNameTag)) {
        // The event's name is offered before the following starts, so the channel has been given
        // this name by the time its changes are listened to.
        offerNameToChannel(name, getName());
        followChannelName(name);
    }
    return MTrackEvent::activate();
}

bool MMidiTrackEvent::deactivate()
{
    // Stops listening before the channel leaves the mixer, so its removal cannot come back as a
    // name change. The track's own channel pointer is not cleared here.
    followChannelName(nullptr);
    if (MMidiTrack* track = getMidiTrack())
        if (PMidiChannel* channel = track->getChannel())
            PMidiMixerDevice::instance().removeMidiChannel(channel);
    return MTrackEvent::deactivate();
}

void MMidiTrackEvent::setSelected(bool on)
{
    // An unchanged state ends here without touching the channel's record value; read has to work
    // around this when it restores a selected track.
    if (isSelected() == on)
        return;
    MTrackEvent::setSelected(on);
    if (isRecordOnSelectedTrack())
        if (MMidiTrack* track = getMidiTrack())
            track->setChannelRecordValue(on);
}

void MMidiTrackEvent::setName(const char* name)
{
    MTrackEvent::setName(name);
    offerNameToChannel(channelValue(PMidiChannel::kNameTag), name ? name : "");
}

namespace {
// Holds a bare pointer without taking a reference, so installed operations must outlive their use.
// Installing null brings back the built-in ones.
std::atomic<MEventOperations*> gInstalledTrackOperations{nullptr};
}

MEventOperations* MMidiTrackEvent::getOperations() const
{
    MEventOperations* installed = gInstalledTrackOperations.load();
    return installed ? installed : &MMidiTrackOperations::get();
}

void MMidiTrackEvent::installOperations(MEventOperations* operations) { gInstalledTrackOperations.store(operations); }

// ---- Messages and copies

bool MMidiTrackEvent::handleMessage(FMessage* message)
{
    // Goes to the MIDI track alone and counts as handled even when there is no track or the track
    // declines it.
    if (message && message->is("WriteAccessInRecord")) {
        if (MMidiTrack* track = getMidiTrack())
            track->handleMessage(message);
        return true;
    }
    return MTrackEvent::handleMessage(message);
}

// Both results are the same new object, with a single reference between them.
bool MMidiTrackEvent::createLike(MTrackEvent*& track, MEvent*& insert) const
{
    track = static_cast<MTrackEvent*>(copy(1));
    insert = track;
    return track != nullptr;
}

// Mode 1 makes an empty track named "MIDI" with an MMidiTrack of its own, taking over the domain
// and the output and input connections but not the forced channel, bank or patch. Mode 2 makes
// nothing and returns null, and other modes leave the copying to the base class.
MEvent* MMidiTrackEvent::copy(int32_t mode) const
{
    switch (mode) {
    case 1: {
        MMidiTrack* source = getMidiTrack();
        MRoot* root = source ? source->getRoot() : getRoot();
        auto* empty = new MMidiTrackEvent(root, source ? source->getPortReference() : defaultOutputConnection(), "MIDI");
        empty->setDomain(getDomain());
        if (source)
            if (MMidiTrack* track = empty->getMidiTrack()) {
                // The bound object is shared with the source, not cloned.
                const PortReference& from = source->getInputConnection();
                // Filled field by field with boundObject left null: the new track gets the
                // source's input by kind, index and names, without the object the source is bound
                // to.
                PortReference input;
                input.kind = from.kind;
                input.index = from.index;
                input.deviceName = from.deviceName;
                input.portName = from.portName;
                input.boundObject = nullptr;
                track->setInputConnection(input);
            }
        return empty;
    }
    case 2:
        return nullptr;
    default:
        return MTrackEvent::copy(mode);
    }
}

// ---- Fitting a recorded part

namespace {

// Needs both the setup's record-to-bars state and the general snap flag; either one alone leaves
// recorded parts unsnapped.
bool barSnapping()
{
    const PMidiSetup& setup = PMidiSetup::get();
    return setup.hasState(PMidiSetup::kSnapRecordToBars) && (setup.getEditFlags() & PMidiSetup::kEditSnap) != 0;
}

// A position in seconds on the bar line at or before it (`up`: at or after it).
double toBarLine(MRoot* root, double seconds, bool up)
{
    // Without a root or either map there are no bars to measure, and the time comes back
    // unchanged, as it does when a later lookup fails.
    TTempoMap* tempo = root ? root->getTempoMap() : nullptr;
    TSignatureMap* signature = root ? root->getSignatureMap() : nullptr;
    if (!tempo || !signature)
        return seconds;
    const double ticks = tempo->secondsToTicks(seconds);
    // The small addend absorbs rounding from the seconds conversion: 1919.9999999 ticks becomes
    // 1920, where a plain floor would give 1919 and possibly the bar before.
    const double whole = std::floor(ticks + 1e-6);
    TBarPosition position;
    if (!signature->getBarPosition(int32_t(whole), position))
        return seconds;
    int32_t bar = position.bar;
    // The fraction counts too. If a bar starts at tick 1920, then 1920.4 has beat 0 and tick 0
    // after flooring but still lies past the line, so rounding up goes to the next bar, while
    // exactly 1920 stays.
    const bool onLine = position.beat == 0 && position.tick == 0 && std::fabs(ticks - whole) < 1e-6;
    if (up && !onLine)
        ++bar;
    const int32_t target = signature->barToTicks(bar, 0, 0);
    // The largest int32 is treated as no valid position, and the time stays unsnapped.
    if (target == 2147483647)
        return seconds;
    return tempo->ticksToSeconds(double(target));
}

} // namespace

// Moves the start while the end stays put. Inside the cycle a start after the left locator goes
// back to it: with the locator at 4 s and a start at 5.2 s the part grows by 1.2 s at the front.
// Other starts go down to their bar line if snapping is on, so the start does not move later by
// more than rounding.
void MMidiTrackEvent::adjustRecordStart(MEvent* part, const MContext& context)
{
    if (!part)
        return;
    TGTransport& transport = gTransport();
    const double start = context.eventStartToGlobal(part);
    const double left = transport.getLeftLocator().getValue();
    double wanted = start;
    if (transport.isInsideCycle() && start > left)
        wanted = left;
    else if (barSnapping() && context.getRoot())
        wanted = toBarLine(context.getRoot(), start, false);
    if (wanted != start)
        context.moveEventStartKeepEnd(part, wanted);
}

// Outside the cycle the end goes up to the next bar line when snapping is on; inside it the right
// locator decides and bar snapping is ignored. With neither, the end stays.
void MMidiTrackEvent::adjustRecordEnd(MEvent* part, const MContext& context)
{
    if (!part)
        return;
    TGTransport& transport = gTransport();
    const double end = context.eventEndToGlobal(part);
    if (barSnapping() && !transport.isInsideCycle()) {
        if (!context.getRoot())
            return;
        const double wanted = toBarLine(context.getRoot(), end, true);
        // The amount is negative when the bar line lies later: an end at 7.5 s and a line at 8 s
        // give -0.5, which asks for a longer part.
        if (wanted != end)
            context.shortenEvent(part, end - wanted);
        return;
    }
    if (!transport.isInsideCycle())
        return;
    const double right = transport.getRightLocator().getValue();
    // Works in both directions: with the locator at 8 s, an end at 8.3 s gives 0.3 and one at 7.8
    // s gives -0.2. A difference below the tolerance is left alone.
    if (std::fabs(end - right) >= kCycleTolerance)
        context.shortenEvent(part, end - right);
}

// ---- Persistence

bool MMidiTrackEvent::write(FArchive& archive)
{
    // The monitor state lives in the mixer channel, so it travels as a temporary attribute that
    // the base class writes along with the others.
    UValue* monitor = channelValue(PMidiChannel::kMonitorTag);
    if (monitor)
        getAttributes().setInt64(kMonitorId, monitor->getValue() > 0 ? 1 : 0);
    const bool written = MTrackEvent::write(archive);
    // Removed before the result is tested, so a failed write does not leave the attribute behind
    // either.
    getAttributes().remove(kMonitorId);
    if (!written)
        return false;
    FByteStream* stream = archive.getStream();
    MMidiTrack* track = getMidiTrack();
    if (!stream)
        return false;
    const int32_t bank = track ? track->getBank() : -1;
    const int32_t patch = track ? track->getPatch() : -1;
    // The program the instrument plays now, and the preset to give it back: the stored one,
    // else the one its list holds for that program.
    UIntValue* programValue = track ? track->getProgramValue() : nullptr;
    // Without an instrument the program read from the file is kept, not lost.
    const int32_t program = programValue ? programValue->getValue() : track ? track->getProgram() : -1;
    FShared* preset = track ? track->getStoredPreset() : nullptr;
    PPresetBank* list = track ? track->getPresetList() : nullptr;
    // Looks up a preset only when none is stored and a program is known. The list turns the
    // overall program index into a bank and an index local to that bank.
    if (!preset && list && program >= 0) {
        int32_t local = -1;
        PPresetBank* bank = list->findBankForIndex(program, local);
        if (bank && local >= 0)
            preset = dynamic_cast<FShared*>(bank->getPresetObject(local));
    }
    // This order is the file layout that read follows: bank, patch, program, then a byte telling
    // whether a preset object comes next. A missing track writes -1 values, so the fields are
    // there in any case.
    if (!stream->writeInt32(bank) || !stream->writeInt32(patch) || !stream->writeInt32(program) ||
        !stream->writeInt8(preset ? 1 : 0))
        return false;
    if (preset && !archive.writeObject(preset, true))
        return false;
    return archive.getError() == kArchiveNoError;
}

bool MMidiTrackEvent::read(FArchive& archive)
{
    if (!MTrackEvent::read(archive))
        return false;
    // Without the attribute the channel's monitor value stays as it is. It is removed once read,
    // since it serves only as a carrier.
    if (getAttributes().find(kMonitorId)) {
        const int64_t on = getAttributes().getInt64Value(kMonitorId);
        getAttributes().remove(kMonitorId);
        if (UValue* monitor = channelValue(PMidiChannel::kMonitorTag))
            monitor->changeValue(on > 0 ? 1 : 0);
    }
    if (!getMidiTrack()) {
        if (getTrack())
            return false; // another class of track object
        auto* track = new MMidiTrack(nullptr, defaultOutputConnection());
        setTrack(track);
        track->release();
    }
    MMidiTrack* track = getMidiTrack();
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The stored version decides how much follows: 0 has none of these fields, 1 adds bank and
    // patch, 2 and later add program and preset. Reading a field that an older file lacks would
    // consume the data behind it.
    const int32_t version = archive.getStoredClassVersion("MMidiTrackEvent");
    if (version > 0) {
        int32_t bank = -1;
        int32_t patch = -1;
        if (!stream->readInt32(bank) || !stream->readInt32(patch))
            return false;
        track->setBankAndPatchQuietly(bank, patch);
    }
    if (version > 1) {
        int32_t program = -1;
        int8_t flag = 0;
        if (!stream->readInt32(program) || !stream->readInt8(flag))
            return false;
        track->setProgram(program);
        if (flag == 1) {
            CmObject* object = archive.readObject("FShared", true);
            auto* preset = dynamic_cast<FShared*>(object);
            if (!preset) {
                // An object of the wrong class still carries a reference from readObject, which
                // has to be dropped before giving up.
                if (object)
                    object->release();
                return false;
            }
            track->setStoredPreset(preset);
            // The track retains the preset itself, so the reference from reading is no longer
            // needed.
            preset->release();
        }
    }
    applyAutomationDefaults();
    if (isSelected()) {
        // setSelected returns early when nothing changes, so the base class clears the flag first.
        // The second call then runs in full and sets the channel's record value if record follows
        // selection.
        MTrackEvent::setSelected(false);
        setSelected(true);
    }
    return archive.getError() == kArchiveNoError;
}

bool MMidiTrackEvent::saveAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::saveAttributes(attributes))
        return false;
    if (MMidiTrack* track = getMidiTrack()) {
        attributes.setInt("Bank", track->getBank());
        attributes.setInt("Patch", track->getPatch());
    }
    return true;
}

bool MMidiTrackEvent::loadAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::loadAttributes(attributes))
        return false;
    if (MMidiTrack* track = getMidiTrack()) {
        // Start from the current values, so these are set again when getInt32 writes nothing.
        int32_t bank = track->getBank();
        int32_t patch = track->getPatch();
        attributes.getInt32("Bank", bank);
        attributes.getInt32("Patch", patch);
        track->setBankAndPatchQuietly(bank, patch);
    }
    return true;
}

const FClassFilter& MMidiTrackEvent::archiveClasses()
{
    // The project tree's classes list MIDI tracks and what their parts hold.
    return modelArchiveClasses();
}

// ---- Operations

int32_t MMidiTrackOperations::performAction(CmObject* holder, GAction* action, CmObject* extra)
{
    return performMidiEditorAction(holder, action, extra);
}

MMidiTrackOperations& MMidiTrackOperations::get()
{
    static MMidiTrackOperations* operations = new MMidiTrackOperations;
    return *operations;
}

// Accepts a transfer that came from a MIDI track and whose first event is a MIDI event. An empty
// transfer is refused, and events after the first are not looked at.
bool MMidiTrackOperations::acceptsTransfer(CmObject* source)
{
    auto* transfer = dynamic_cast<MTransferTrack*>(source);
    if (!transfer || !sameText(transfer->getKindName().text(), "MMidiTrackEvent"))
        return false;
    CmIDLink* first = transfer->getEvents().getFirst();
    return first && first->isA("MMidiEvent");
}

bool MMidiTrackOperations::canAccept(CmObject* source)
{
    if (!source)
        return false;
    return source->isA("MMidiPartEvent") || acceptsTransfer(source);
}

// Copies the transferred events into a new part that starts at the given global time and is named
// after the track in the context. The caller receives the part's reference; null means the source
// was refused or the copying failed.
MMidiPartEvent* MMidiTrackOperations::createPartFrom(const MContext& context, CmObject* source, double time)
{
    if (!acceptsTransfer(source))
        return nullptr;
    auto* transfer = static_cast<MTransferTrack*>(source);
    MEvent* track = context.getTrackEvent();
    auto* part = new MMidiPartEvent(track ? track->getName() : "", context.getDomain());
    part->setRoot(context.getRoot());
    part->setStart(context.globalToLocal(time));
    CmIDLinkedList copies;
    if (!copyEvents(context.getRoot(), transfer->getEvents(), copies, 0)) {
        part->release();
        return nullptr;
    }
    // The copies keep their starts relative to the copied range, so relative to the part.
    MContext inPart(context, part);
    // Starting from the drop time keeps the end from falling before the start. With a drop at 10 s
    // and events ending at 11 s and 12.5 s the part ends at 12.5 s.
    double end = time;
    MDataNode* node = part->getNode();
    while (CmIDLink* link = copies.removeFirst()) {
        auto* event = static_cast<MEvent*>(link);
        // Measured before the insertion, because a refused event is released there and may be gone
        // afterwards.
        end = std::max(end, inPart.eventEndToGlobal(event));
        // An accepted event stays with the node, while a refused one, or any event when the part
        // has no node, is released here because nothing else holds the copy.
        if (!node || !node->addEvent(event))
            event->release();
    }
    context.setEventEndFromGlobal(part, end);
    return part;
}

// A transfer that cannot be copied gives null without a second try by the base class. Whole parts,
// and calls without a context, go to the base class.
MEvent* MMidiTrackOperations::placeEvent(const MContext* context, CmObject* object, double global)
{
    if (context && acceptsTransfer(object))
        return createPartFrom(*context, object, global);
    return MEventOperations::placeEvent(context, object, global);
}

// ---- Registration

void registerMidiTrackEventClasses()
{
    // The version given here is the one read later compares against, so it has to rise whenever
    // write gains a field.
    registerClass<MMidiTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MMidiTrackEvent>,
                                   MMidiTrackEvent::kStoredVersion);
}

// Registers two routes to the same creation: the component makes a track for an owner, the kind
// makes one to suit an object such as a MIDI part.
void registerMidiTrackKind()
{
    FComponentManager::registerComponent("Track Class", "MIDI", 0x7FFFFFFF, &createTrackComponent);
    MTrackEvent::registerInstance(&midiTrackKind());
}

} // namespace lumetra
