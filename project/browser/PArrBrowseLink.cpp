/*
 * Builds the data objects behind the browser's tree entries. A link holds a counted reference to
 * its object, works out the kind flags once when it is made, and may hold an edit context shared
 * with or derived from its parent's. Classification compares class names with the tables below,
 * first for tracks, then parts, then other events. A parent link must exist before its children,
 * since a child's context and, below a MIDI part, its kind depend on it.
 */
#include "project/browser/PArrBrowseLink.h"

#include "foundation/object/FClass.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"

namespace lumetra {

namespace {

struct ClassFlag {
    const char* className;
    uint32_t flag;
};

// Tested in this order; the first match wins.
constexpr ClassFlag kTrackClasses[] = {
    {"MAudioTrackEvent", PArrBrowseLink::kAudioTrack},           {"MMidiTrackEvent", PArrBrowseLink::kMidiTrack},
    {"MVideoTrackEvent", PArrBrowseLink::kVideoTrack},           {"MMarkerTrackEvent", PArrBrowseLink::kMarkerTrack},
    {"MAutomationTrackEvent", PArrBrowseLink::kAutomationTrack}, {"MTempoTrackEvent", PArrBrowseLink::kTempoTrack},
    {"MSignatureTrackEvent", PArrBrowseLink::kSignatureTrack},   {"MFolderTrack", PArrBrowseLink::kFolderTrack},
    {"MDeviceTrackEvent", PArrBrowseLink::kDeviceTrack},
};

constexpr ClassFlag kPartClasses[] = {
    {"MMidiPartEvent", PArrBrowseLink::kMidiPart},
    {"MAudioPartEvent", PArrBrowseLink::kAudioPart},
};

// Classes of other events; `derived` lets derived classes match.
struct EventClass {
    const char* className;
    uint32_t flag;
    bool derived;
};

// The first match wins here too. A class derived from one in a row marked false doesn't match that
// row and, if no other row fits, classifies as 0.
constexpr EventClass kEventClasses[] = {
    {"MMarkerEvent", PArrBrowseLink::kMarker, true},
    {"MAudioEvent", PArrBrowseLink::kAudioEvent, true},
    {"MParamEvent", PArrBrowseLink::kParamEvent, true},
    {"MMidiEvent", PArrBrowseLink::kMidiEvent, true},
    {"MSmfEvent", PArrBrowseLink::kSmfEvent, false},
    {"MScoreEvent", PArrBrowseLink::kScoreEvent, false},
    {"MTempoEvent", PArrBrowseLink::kTempoEvent, false},
    {"MTimeSignatureEvent", PArrBrowseLink::kSignatureEvent, false},
    {"MVideoEvent", PArrBrowseLink::kVideoEvent, false},
    {"MHitPointEvent", PArrBrowseLink::kHitPoint, false},
    {"MRegionMarker", PArrBrowseLink::kRegion, false},
};

bool exactly(const CmObject* object, const char* className) { return object->isTypeOf(className); }

// Compares the whole status value, so a case matches only with the low four bits clear: 0x90 gives
// kMidiNote, 0x93 gives 0 and leaves the link with kMidiEvent alone.
uint32_t midiStatusFlag(const MMidiEvent* event)
{
    switch (event->getStatus()) {
    case 0x90:
        return PArrBrowseLink::kMidiNote;
    case 0xB0:
        return PArrBrowseLink::kMidiController;
    case 0xA0:
        return PArrBrowseLink::kPolyPressure;
    default:
        return 0;
    }
}

} // namespace

uint32_t PArrBrowseLink::classify(const CmObject* object, uint32_t callerFlags)
{
    const auto* event = dynamic_cast<const MEvent*>(object);
    if (!event)
        return 0;
    if (event->isTrackEvent()) {
        uint32_t kind = callerFlags | kTrack;
        for (const ClassFlag& track : kTrackClasses) {
            // Automation tracks match through derived classes too; the other rows need the exact
            // class. An MAudioTrackEvent given kWithAutomation yields 0x8000000 | 0x80 | 0x200 =
            // 0x8000280. A track that fits no row keeps just the caller's flags and kTrack.
            const bool derived = track.flag == kAutomationTrack;
            if (derived ? event->isA(track.className) : exactly(event, track.className)) {
                kind |= track.flag;
                break;
            }
        }
        return kind;
    }
    if (event->isPartEvent()) {
        uint32_t kind = kPart;
        for (const ClassFlag& part : kPartClasses)
            if (exactly(event, part.className)) {
                kind |= part.flag;
                break;
            }
        return kind;
    }
    for (const EventClass& kind : kEventClasses) {
        if (!(kind.derived ? event->isA(kind.className) : exactly(event, kind.className)))
            continue;
        uint32_t flags = kind.flag;
        // The finer MIDI bit is added to the general one, so a test for kMidiEvent still holds: an
        // MMidiNote gives 0x40 | 0x20000 = 0x20040.
        if (kind.flag == kMidiEvent) {
            if (exactly(event, "MMidiNote"))
                flags |= kMidiNote;
            else if (exactly(event, "MMidiController"))
                flags |= kMidiController;
            else if (exactly(event, "MMidiPolyPressure"))
                flags |= kPolyPressure;
        }
        return flags;
    }
    return 0;
}

bool PArrBrowseLink::isPositionMarker(const CmObject* marker)
{
    const auto* event = dynamic_cast<const MEvent*>(marker);
    return event && event->isA("MMarkerEvent") && event->isPointEvent();
}

uint32_t PArrBrowseLink::rowNumberKey() { return eventAttributeId("Indx"); }

PArrBrowseLink::PArrBrowseLink(PArrBrowseLink* parent, CmObject* object, uint32_t flags) : object_(object)
{
    if (object_)
        object_->retain();
    auto* event = dynamic_cast<MEvent*>(object_);
    if (!parent) {
        if (auto* root = dynamic_cast<MRoot*>(object_))
            context_ = new MEditContext(root);
    } else if (flags & (kWithAutomation | kAutomationGroup)) {
        // The groups below a track share the frame of the track's own entry.
        context_ = parent->context_;
        if (context_)
            context_->retain();
    } else {
        // Returning here leaves context_ null and drops the caller's flags, as classify isn't run.
        if (parent->is(kMidiPart) && event && event->isA("MMidiEvent")) {
            kind_ = kMidiEvent | midiStatusFlag(static_cast<MMidiEvent*>(event));
            return;
        }
        if (event && event->isA("MAudioEvent")) {
            kind_ = kAudioEvent;
            return;
        }
        // Only an event with a data node opens a context of its own, and only below a parent that
        // has one; otherwise context_ stays null and getTrack falls back on the chain of nodes.
        if (parent->context_ && event && event->getNode())
            context_ = new MEditContext(parent->context_, event);
    }
    kind_ = classify(object_, flags);
}

PArrBrowseLink::PArrBrowseLink(CmObject* object, MEditContext* context) : object_(object), context_(context)
{
    if (object_)
        object_->retain();
    if (context_)
        context_->retain();
    kind_ = classify(object_, 0);
}

// The kind is copied, not worked out again: flags the caller gave, such as kWithAutomation, can't
// be read off the object.
PArrBrowseLink::PArrBrowseLink(const PArrBrowseLink& other)
    : FShared(other), object_(other.object_), kind_(other.kind_), context_(other.context_)
{
    if (object_)
        object_->retain();
    if (context_)
        context_->retain();
}

PArrBrowseLink::~PArrBrowseLink()
{
    if (context_)
        context_->release();
    // The attribute comes off while the link's reference still holds the object; the release below
    // may be the last one.
    if (auto* event = dynamic_cast<MEvent*>(object_))
        event->getAttributes().remove(rowNumberKey());
    if (object_)
        object_->release();
}

MEvent* PArrBrowseLink::getEvent() const { return dynamic_cast<MEvent*>(object_); }

bool PArrBrowseLink::isEqual(const CmObject* other) const
{
    // A link without an object equals nothing, not even another empty link.
    if (!other || !object_)
        return false;
    if (other == object_)
        return true;
    if (const MEvent* event = getEvent(); event && event->getNode() && other == event->getNode())
        return true;
    const auto* link = dynamic_cast<const PArrBrowseLink*>(other);
    return link && link->object_ == object_;
}

MEvent* PArrBrowseLink::getTrack() const
{
    if (context_ && context_->getTrackEvent())
        return context_->getTrackEvent();
    MEvent* event = getEvent();
    if (!event)
        return nullptr;
    if (event->isTrackEvent())
        return event;
    // Up the chain: the node that holds the event, the event that shows that
    // node, ...
    MDataNode* node = event->getParentNode();
    // For a note in a part, the first round goes from the part's node to the part event, the
    // second from the track's node to the track event. Where several events show one node, the
    // first is followed. The limit of 64 ends the walk even if the chain loops back on itself.
    for (int32_t depth = 0; node && depth < 64; ++depth) {
        MEvent* owner = node->getFirstUserEvent();
        if (!owner)
            return nullptr;
        if (owner->isTrackEvent())
            return owner;
        node = owner->getParentNode();
    }
    return nullptr;
}

void registerBrowseLinkClasses()
{
    registerClass<PArrBrowseLink>(FShared::classRecord(), &createDefaultInstance<PArrBrowseLink>);
}

} // namespace lumetra
