/*
 * Implements the track event by keeping its counted links (track, node, automation) in step and
 * forwarding root, domain, user and activation changes to them. While active, it ties its selected
 * state to a switch owned by the mixer channel, stored as a borrowed attribute; changes go out
 * through setSelected and come back through update. The order matters: activate connects the track
 * before asking for its device, and deactivate drops the switch and the automation's device before
 * disconnecting. Time base changes are gathered as commands into one macro. The class registry and
 * the editing options are shared by the whole program.
 */
#include "model/MTrackEvent.h"

#include "model/MRoot.h"
#include "model/MTrackListModel.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/automation/MAutomationNode.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTimeDomain.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackListModel.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"

#include <cstring>

#include <cmath>
#include <ostream>
#include <vector>

namespace lumetra {

namespace {

struct Options {
    bool recordOnSelect = true;
    bool mixerSelectionFollows = true;
};

Options& options()
{
    // Allocated on first use and not deleted, so the options can still be read while other static
    // objects are being destroyed.
    static Options* state = new Options;
    return *state;
}

std::vector<MTrackClassEntry*>& trackClasses()
{
    // Built on first use, so entries can register from static initialisers in whatever order those
    // run.
    static auto* entries = new std::vector<MTrackClassEntry*>;
    return *entries;
}

} // namespace

MTrackClassEntry::~MTrackClassEntry() = default;

MTrackEvent::MTrackEvent() = default;

MTrackEvent::MTrackEvent(MDataNode* node, MTrack* track)
{
    // Virtual calls made in a constructor stop at this class, so a track kind's own override of
    // setNode or setTrack does not run here.
    setNode(node);
    setTrack(track);
}

MTrackEvent::MTrackEvent(const MTrackEvent& other)
    : MEvent(other), height_(other.height_), trackFlags_(other.trackFlags_), vertical_(other.vertical_),
      start_(other.start_), length_(other.length_), delay_(other.delay_)
{
    setNode(other.node_);
    setAutomation(other.automation_);
    if (other.track_) {
        // Built from the root and the port reference rather than with MTrack's copy constructor,
        // because that one takes the channel setup away from its source. The new object's first
        // reference belongs to this event, so no retain follows.
        track_ = new MTrack(other.track_->getRoot(), other.track_->getPortReference());
        track_->setNumber(other.track_->getNumber());
    }
}

MTrackEvent::~MTrackEvent()
{
    // setRecording posts messages addressed to this event; one delivered after destruction would
    // reach a dead object.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // Must come before the links are released: the switch belongs to the channel and may outlive
    // this event, so it must not keep it as a dependent.
    unlinkSelection();
    setTrack(nullptr);
    setAutomation(nullptr);
    setNode(nullptr);
}

int32_t MTrackEvent::compare(const CmObject* other) const
{
    // Orders rows from top to bottom: position 5 against 2 gives 3, so the receiver sorts later.
    // An object that is not a track event compares as equal.
    auto* track = dynamic_cast<const MTrackEvent*>(other);
    return track ? vertical_ - track->vertical_ : 0;
}

std::ostream& MTrackEvent::printOn(std::ostream& out) const
{
    out << getClassName() << ' ' << vertical_ << ':' << getName();
    if (node_)
        node_->printOn(out);
    else
        out << "No Tracknode\n";
    return out;
}

UValue* MTrackEvent::getSelectionValue() const
{
    // The attribute itself is the link, so no separate pointer can disagree with it. Null means
    // that no switch is linked.
    return dynamic_cast<UValue*>(getAttributes().getObject(kSelectionId));
}

void MTrackEvent::unlinkSelection()
{
    UValue* value = getSelectionValue();
    if (!value)
        return;
    // Removes the dependency while the value is still at hand; once the attribute is gone the
    // pointer is lost. Calling this with nothing linked does nothing, which is why both deactivate
    // and the destructor can call it.
    value->removeDependent(this);
    getAttributes().remove(kSelectionId);
}

void MTrackEvent::update(CmObject* sender, int32_t hint)
{
    UValue* value = getSelectionValue();
    if (value && sender == value) {
        // The switch goes away with its channel.
        if (hint == UValue::kHintDestroyed)
            unlinkSelection();
        else if (MRoot* root = getRoot(); root && root->getTrackListModel())
            root->getTrackListModel()->mixerSelectionChanged();
        // Announcements from the switch end here and do not reach the base class.
        return;
    }
    MEvent::update(sender, hint);
}

// ---- Persistence

bool MTrackEvent::read(FArchive& archive)
{
    if (!MEvent::read(archive))
        return false;
    // The mute and state flags that the base class has just restored are dropped, so a loaded
    // track starts with both off.
    setFlag(kSavedMute | kStateFlag, false);
    FByteStream* stream = archive.getStream();
    // The read order from here on must match write exactly, since the record has no field names to
    // resynchronise on.
    CmObject* track = archive.readSharedObject("MTrack");
    if (track && track->isA("MTrack"))
        setTrack(static_cast<MTrack*>(track));
    // setTrack took its own reference, so the one returned by the archive is given back, also when
    // the object was of another class and was not used.
    if (track)
        track->release();
    else if (archive.getError() == kArchiveMissing)
        archive.setError(kArchiveNoError); // stored without a track
    if (archive.getError() != kArchiveNoError)
        return false;
    const int32_t version = archive.getStoredClassVersion("MTrackEvent");
    // A version below 1 matches neither branch, so height, delay and automation keep the values
    // they had.
    if (version == 1) {
        uint32_t colour = 0;
        int32_t height = 0;
        if (!stream->readUInt32(colour) || !stream->readInt32(height))
            return false;
        // A colour of 0 stands for no colour, so no attribute is made for it.
        if (colour != 0)
            getAttributes().setInt64(kColourId, int64_t(colour));
        height_ = height;
    } else if (version >= 2) {
        int32_t height = 0;
        double delay = 0.0;
        if (!stream->readInt32(height) || !stream->readDouble(delay))
            return false;
        height_ = height;
        delay_ = delay;
        CmObject* automation = archive.readSharedObject("MAutomationNode");
        if (automation && automation->isA("MAutomationNode"))
            setAutomation(static_cast<MAutomationNode*>(automation));
        if (automation)
            automation->release();
        else if (archive.getError() == kArchiveMissing)
            archive.setError(kArchiveNoError); // no automation
    }
    return archive.getError() == kArchiveNoError;
}

bool MTrackEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The chain stops at the first failure. This is the version 2 layout, so a new field needs a
    // higher kStoredVersion and a matching branch in read.
    return MEvent::write(archive) && archive.writeSharedObject(track_) && stream->writeInt32(height_) &&
           stream->writeDouble(delay_) && archive.writeSharedObject(automation_) &&
           archive.getError() == kArchiveNoError;
}

bool MTrackEvent::saveAttributes(FAttributes& attributes)
{
    if (!MEvent::saveAttributes(attributes))
        return false;
    if (track_)
        attributes.setObject("Track Device", track_);
    attributes.setInt("Height", height_);
    attributes.setFloat("Delay", delay_);
    if (automation_)
        attributes.setObject("Automation", automation_);
    return true;
}

bool MTrackEvent::loadAttributes(FAttributes& attributes)
{
    if (!MEvent::loadAttributes(attributes))
        return false;
    // getObject lends a resolved object; the setters take references of their own.
    if (CmObject* track = attributes.getObject("Track Device", "MTrack"))
        setTrack(static_cast<MTrack*>(track));
    int64_t height = 0;
    // A missing key leaves the member as it is, so a partial attribute set does not reset height
    // or delay.
    if (attributes.getInt64("Height", height))
        height_ = int32_t(height);
    double delay = 0.0;
    if (attributes.getDouble("Delay", delay))
        delay_ = delay;
    if (CmObject* automation = attributes.getObject("Automation", "MAutomationNode"))
        setAutomation(static_cast<MAutomationNode*>(automation));
    return true;
}

bool MTrackEvent::handleMessage(FMessage* message)
{
    if (message && message->is("RemoveSubeventAttrib")) {
        const auto id = uint32_t(message->getInt("AttrID"));
        // Reaches the events of this track's node but not those on its automation. A track without
        // a node still counts the message as handled.
        if (MAccessor* accessor = node_ ? node_->createAccessor(MAccessor::kWrite) : nullptr) {
            while (MEvent* event = accessor->next())
                event->getAttributes().remove(id);
            accessor->release();
        }
        return true;
    }
    // The project window's track list shows the new record state; until it exists
    // nothing else follows from it.
    if (message && message->is("RecordStateChanged"))
        return true;
    return MEvent::handleMessage(message);
}

MEvent* MTrackEvent::copy(int32_t mode) const
{
    if (mode != 0)
        return MEvent::copy(mode);
    // The mode is one setting for the whole program, so its earlier state is remembered. When this
    // copy runs inside another one, the mode stays on until the outermost copy ends.
    const bool wasCopying = MDataNode::isInMemoryCopyMode();
    MDataNode::setInMemoryCopyMode(true);
    auto* stream = new FMemoryStream;
    CmObject* copy = nullptr;
    {
        // The inner block ends the lives of both archives before the stream they use is released.
        FBinaryArchive writer(stream, true);
        if (writer.writeObject(const_cast<MTrackEvent*>(this), true)) {
            stream->rewind();
            FBinaryArchive reader(stream, false);
            copy = reader.readObject("MTrackEvent", true);
        }
    }
    stream->release();
    if (!wasCopying)
        MDataNode::setInMemoryCopyMode(false);
    // A failed write or read leaves the copy null, and an object of the wrong class is released
    // here, so the cast below sees a track event or null.
    if (copy && !copy->isA("MTrackEvent")) {
        copy->release();
        copy = nullptr;
    }
    return static_cast<MEvent*>(copy);
}

// ---- Times

double MTrackEvent::getLength() const
{
    MRoot* root = node_ ? node_->getRoot() : nullptr;
    if (!root)
        return length_;
    // A track spans the whole project: the root's length is converted from the root's domain to
    // the node's. The value given to setLength therefore shows only while the node is missing or
    // has no root.
    return root->getDomain().convertValue(root->getLength(), node_->getDomain());
}

bool MTrackEvent::alignStartToCycle(const MContext& context)
{
    TGTransport& transport = gTransport();
    if (!transport.isInsideCycle())
        return false;
    const double start = context.eventStartToGlobal(this);
    const double left = transport.getLeftLocator().getValue();
    // With the left locator at 8 and a start at 12, the start is resized by 8 - 12 = -4. A start
    // at or before the locator stays, and the result is still true.
    if (start > left)
        context.resizeEventStart(this, left - start);
    return true;
}

bool MTrackEvent::alignEndToCycle(const MContext& context)
{
    TGTransport& transport = gTransport();
    if (!transport.isInsideCycle())
        return false;
    const double end = context.eventEndToGlobal(this);
    const double right = transport.getRightLocator().getValue();
    // With the right locator at 16, an end at 20 is shortened by 4, and an end at 14 by -2, which
    // lengthens it. An end at 16.000005 lies within the tolerance and is left alone, so rounding
    // in the conversion causes no tiny resize.
    if (!(end == right || std::fabs(end - right) < kCycleTolerance))
        context.shortenEvent(this, end - right);
    return true;
}

// ---- Activation and state

bool MTrackEvent::activate()
{
    MEvent::activate();
    // Connecting comes first because the automation and the selection switch below both need the
    // track's device.
    if (track_)
        track_->connect();
    if (automation_) {
        automation_->activate();
        automation_->setDevice(track_ ? track_->getDevice() : nullptr);
    }
    PDeviceNode* device = track_ && track_->isConnected() ? track_->getDevice() : nullptr;
    UValue* value = device ? device->queryParameterKind5(kSelectionTag) : nullptr;
    // The last condition keeps a second activate from adding this event as a dependent again.
    if (value && value->getType() == UValue::kTypeOnOff && !getSelectionValue()) {
        value->addDependent(this);
        // Pointed to only: the channel owns its switch, and tells when it goes.
        getAttributes().setObject(kSelectionId, value, 0, true);
        // On linking, the track's state wins: a selected track turns a switch at 0 to 1. This
        // happens even when the option that makes the mixer selection follow is off.
        if ((value->getValue() != 0) != isSelected())
            value->changeValue(isSelected() ? 1 : 0);
    }
    return true;
}

bool MTrackEvent::deactivate()
{
    // The switch belongs to the channel, so it is let go while the track is still connected; the
    // automation likewise loses its device before the disconnect.
    unlinkSelection();
    if (automation_) {
        automation_->setDevice(nullptr);
        automation_->deactivate();
    }
    if (track_)
        track_->disconnect();
    MEvent::deactivate();
    return true;
}

void MTrackEvent::setSelected(bool on)
{
    MEvent::setSelected(on);
    if (!isMixerSelectionFollowing())
        return;
    // Writing only on a difference stops the echo when the selection was itself changed to match
    // the switch.
    if (UValue* value = getSelectionValue(); value && (value->getValue() != 0) != on)
        value->changeValue(on ? 1 : 0);
}

void MTrackEvent::setRecording(bool on)
{
    MEvent::setRecording(on);
    // Posted rather than handled at once, so it arrives at handleMessage later; the destructor
    // withdraws what is still waiting.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, new FMessage("RecordStateChanged"));
}

void MTrackEvent::setMuted(bool on)
{
    MEvent::setMuted(on);
    if (node_) {
        // Muting affects everything on the track, so the node is marked as changed from 0 to
        // 604800 seconds (7 x 24 x 3600) before its dependents are told.
        node_->extendChangedRange(0.0, kMuteRangeEnd, true);
        node_->changed(1);
    }
    changed(1);
}

void MTrackEvent::setStateFlag(bool on)
{
    MEvent::setStateFlag(on);
    changed(1);
}

// ---- Links

void MTrackEvent::setRoot(MRoot* root)
{
    MEvent::setRoot(root);
    // The automation and the track hold root pointers of their own, which would go stale if only
    // the event were updated.
    if (automation_)
        automation_->setRoot(root);
    if (track_)
        track_->setRoot(root);
}

void MTrackEvent::addNodeUser(MDataNode* from)
{
    MEvent::addNodeUser(from);
    if (automation_)
        automation_->addUser(from);
}

void MTrackEvent::removeNodeUser(MDataNode* from)
{
    MEvent::removeNodeUser(from);
    if (automation_)
        automation_->removeUser(from);
}

void MTrackEvent::setDomain(const TTimeDomain& domain)
{
    MEvent::setDomain(domain);
    if (automation_)
        automation_->setDomain(domain);
}

bool MTrackEvent::duplicate(MEvent*& first, MEvent*& second)
{
    // The qualified call uses this class's copy even when a track kind overrides it. Both results
    // point to the same event, so it must not be released or inserted as if there were two.
    MEvent* copy = MTrackEvent::copy(1);
    first = second = copy;
    return copy != nullptr;
}

int32_t MTrackEvent::nextPriority() { return node_ ? node_->nextPriority() : 0; }

void MTrackEvent::setAutomation(MAutomationNode* automation)
{
    if (automation == automation_)
        return;
    // The new object is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (automation)
        automation->retain();
    if (automation_)
        automation_->release();
    automation_ = automation;
}

MAccessor* MTrackEvent::createAutomationAccessor(int32_t mode)
{
    return automation_ ? automation_->createAccessor(mode) : nullptr;
}

void MTrackEvent::setTrack(MTrack* track)
{
    // Exchanges references and nothing more: it neither connects the new track nor gives it the
    // root, which activate and setRoot do.
    if (track == track_)
        return;
    if (track)
        track->retain();
    if (track_)
        track_->release();
    track_ = track;
}

MTrackEvent* MTrackEvent::getFolder() const
{
    MDataNode* node = parentNode_;
    // Climbs from the parent node to the first event that uses it, then to that event's parent
    // node, until a folder turns up. Users that are not folders are passed over. The depth limit
    // ends the walk even if nodes contain each other.
    for (int32_t depth = 0; node && depth < kMaxNestingDepth; ++depth) {
        MEvent* user = node->getFirstUserEvent();
        if (!user)
            return nullptr;
        if (user->isTrackEvent() && static_cast<MTrackEvent*>(user)->isFolder())
            return static_cast<MTrackEvent*>(user);
        node = user->getParentNode();
    }
    return nullptr;
}

void MTrackEvent::setLocked(bool on)
{
    // The event's lock flags and the track's own flag change together, so code that tests either
    // one gets the same answer.
    setFlag(kPositionLocked | kSizeLocked | kOtherLocked, on);
    trackFlags_ = on ? (trackFlags_ | kTrackLocked) : (trackFlags_ & ~kTrackLocked);
}

// ---- Track classes and options

void MTrackEvent::registerInstance(MTrackClassEntry* entry)
{
    if (entry)
        trackClasses().push_back(entry);
}

bool MTrackEvent::findTrackClass(const MContext& context, CmObject* object)
{
    // Entries are asked in the order of registration and the first that accepts decides, so a more
    // specific kind must register before a general one. createTrackEvent searches the same way and
    // so picks the same entry.
    for (MTrackClassEntry* entry : trackClasses())
        if (entry->accepts(context, object))
            return true;
    return false;
}

MEvent* MTrackEvent::createTrackEvent(const MContext& context, CmObject* object)
{
    for (MTrackClassEntry* entry : trackClasses())
        if (entry->accepts(context, object))
            return entry->create(context, object);
    return nullptr;
}

// Empties the list without deleting the entries, which it does not own.
void MTrackEvent::resetTrackClasses() { trackClasses().clear(); }

bool MTrackEvent::isRecordOnSelectEnabled() { return options().recordOnSelect; }
bool MTrackEvent::isMixerSelectionFollowing() { return options().mixerSelectionFollows; }
void MTrackEvent::setRecordOnSelectEnabled(bool on) { options().recordOnSelect = on; }
void MTrackEvent::setMixerSelectionFollowing(bool on) { options().mixerSelectionFollows = on; }

void registerTrackEventClasses()
{
    registerClass<MTrackEvent>(MEvent::classRecord(), &createDefaultInstance<MTrackEvent>, MTrackEvent::kStoredVersion);
}

// ---------------------------------------------------------------- the channel's name

void MTrackEvent::followChannelName(UValue* name)
{
    // The old value is let go before the new one is taken, so at most one value has this event as
    // its follower through this link. Passing null just ends the link.
    if (channelName_)
        channelName_->removeDependent(this);
    channelName_ = name;
    if (channelName_)
        channelName_->addDependent(this);
}

bool MTrackEvent::channelNameChanged(CmObject* sender, int32_t hint)
{
    if (!channelName_ || sender != channelName_)
        return false;
    if (hint == UValue::kHintDestroyed) {
        // No removeDependent here: the value is already going away, and forgetting the pointer
        // keeps followChannelName from touching it later.
        channelName_ = nullptr; // the channel's value goes
        return true;
    }
    if (hint == 1 && channelName_->isEnabled()) {
        CmStr text;
        channelName_->getString(text);
        // A null name counts as an empty one. Setting the name only when it differs ends the
        // exchange between track and channel after one step. The qualified call passes over a
        // track kind's override of setName.
        if (std::strcmp(text.text() ? text.text() : "", getName() ? getName() : "") != 0)
            MEvent::setName(text.text());
    }
    return true;
}

void MTrackEvent::offerNameToChannel(UValue* name, const char* text) const
{
    if (!name)
        return;
    CmStr current;
    name->getString(current);
    // The same comparison in the other direction: a name that the channel already has is not sent
    // back to it.
    if (std::strcmp(current.text() ? current.text() : "", text ? text : "") != 0)
        name->setString(text);
}

namespace {

// The commands that give the node of `owner` (a track or an automation track) the domain:
// every event at the project time and over the project span it has now.
void collectNodeDomainChange(const MContext& context, MTrackEvent* owner, MMacroCommand* macro,
                             const TTimeDomain& domain)
{
    MDataNode* node = owner ? owner->getNode() : nullptr;
    // A node already in the target domain adds no commands, so a macro in which all nodes match
    // stays empty.
    if (!node || node->getDomain().isSameDomain(domain))
        return;
    // Two views of the same node: one converts with its present domain, the other with the target.
    // Project time is the common ground between them.
    const MContext old(context, owner);
    MContext renewed(old);
    renewed.setDomain(domain);
    MAccessor* accessor = node->createAccessor(MAccessor::kWrite);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        const double start = renewed.globalToLocalAt(event, old.eventStartToGlobal(event));
        double length = 0.0;
        const bool spans = event->getLength() > 0.0;
        if (spans) {
            // The span is laid from the new start, where it will begin.
            const double global = old.eventLengthToGlobal(event);
            // With a tempo map the length depends on where the event lies: 2 seconds are 4 beats
            // at 120 BPM but 2 beats at 60. The event is therefore moved to its new start for the
            // measurement and put back at once, so that the real change is left to the command.
            const double kept = event->getStart();
            event->setStart(start);
            length = renewed.durationFromGlobal(event, global);
            event->setStart(kept);
        }
        auto* command = new MSizeCommand(event, node, start, length, 0.0);
        // Only start and length are to be applied, so the 0.0 passed as offset has no effect.
        // Events without a length are just moved.
        command->setFlag(MSizeCommand::kApplyOffset, false);
        command->setFlag(MSizeCommand::kApplyStart, true);
        command->setFlag(MSizeCommand::kApplyLength, spans);
        macro->addCommand(command);
    }
    accessor->release();
    // Added after the size commands, whose numbers are already in the units of the new domain.
    // Both kinds belong in the same macro, since either alone would shift the events in project
    // time.
    macro->addCommand(new MNodeDomainCommand(node, domain));
}

} // namespace

bool MTrackEvent::performDomainChange(bool musical, const char* description)
{
    MRoot* root = getRoot();
    if (!root)
        return false;
    // The musical domain refers to the root's tempo and signature maps, so a root is needed before
    // it can be built.
    const TTimeDomain target =
        musical ? TTimeDomain(root->getTempoMap(), root->getSignatureMap()) : TTimeDomain(gSecondsDomain);
    auto* macro = new MMacroCommand;
    collectDomainChange(MContext(root), macro, target);
    // An empty macro is not performed: no empty undo step.
    const bool done = macro->perform(description, root);
    macro->release();
    return done;
}

void MTrackEvent::collectDomainChange(const MContext& context, MMacroCommand* macro, const TTimeDomain& domain)
{
    if (!macro)
        return;
    collectNodeDomainChange(context, this, macro, domain);
    MAutomationNode* automation = getAutomation();
    MAccessor* lanes = automation ? automation->createAccessor(MAccessor::kRead) : nullptr;
    if (!lanes)
        return;
    // The lanes are collected first and the accessor released, so none is open on the automation
    // node while the commands are built. The pointers are not retained and serve only within this
    // call.
    std::vector<MTrackEvent*> tracks;
    while (MEvent* event = lanes->next())
        if (auto* lane = dynamic_cast<MTrackEvent*>(event))
            tracks.push_back(lane);
    lanes->release();
    for (MTrackEvent* lane : tracks)
        collectNodeDomainChange(context, lane, macro, domain);
}

} // namespace lumetra
