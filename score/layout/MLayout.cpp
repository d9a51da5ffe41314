/*
 * Keeps page layouts as events in a list stored among a root's attributes and picks the one whose
 * track identifiers name a score's tracks. A search walks that list and, if nothing fits, inserts
 * an unbound layout. It must go through update, which records the score's tracks, before a later
 * search can recognise it for a score that has tracks. Copied layouts share their marker tree and
 * form by reference count but hold their own bit sets, values and identifier list. Reading fills
 * temporaries first, so a failed read leaves the existing object unchanged.
 */
#include "score/layout/MLayout.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "score/data/ScLayoutForm.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumetra {

// ---- ScTrackID

bool ScTrackID::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(eventId);
}

bool ScTrackID::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t id = 0;
    if (!s || !s->readInt32(id))
        return false;
    eventId = id;
    return true;
}

MEvent* ScTrackID::resolve(MRoot* root) const
{
    // Identifiers of zero or below name no event, so they resolve to null without a search.
    return root && eventId > 0 ? root->findEventByID(eventId, true) : nullptr;
}

// ---- MLayout

namespace {

bool writeSet(FByteStream& s, const int32_t (&set)[MLayout::kSetWords])
{
    for (const int32_t word : set)
        if (!s.writeInt32(word))
            return false;
    return true;
}

// A failure part way leaves the earlier words overwritten, which is why MLayout::read passes local
// arrays and not its members.
bool readSet(FByteStream& s, int32_t (&set)[MLayout::kSetWords])
{
    for (int32_t& word : set)
        if (!s.readInt32(word))
            return false;
    return true;
}

// The score's tracks in staff order, each by its track event.
MTrackEvent* scoreTrack(const Score& score, int16_t index)
{
    return score.context ? score.context->trackAt(index) : nullptr;
}

} // namespace

// The identifier array is put in shared mode so that it holds its own reference to each element;
// bindTracks relies on this when it releases an identifier right after adding it.
MLayout::MLayout() : name(kNewName), markerTree(new LayoutMarkerTree), trackIds(new CmArray), form(new ScLayoutForm)
{
    trackIds->setOwnershipMode(CmContainer::kModeShared);
}

// The tree and the form are the same objects as in the source, so a change to either shows in both
// layouts. The identifier array is new, but its elements are shared.
MLayout::MLayout(const MLayout& other)
    : MEvent(other), name(other.name), markerTree(other.markerTree), trackIds(new CmArray), form(other.form)
{
    std::copy(std::begin(other.groupStarts), std::end(other.groupStarts), groupStarts);
    std::copy(std::begin(other.pageRecord1), std::end(other.pageRecord1), pageRecord1);
    std::copy(std::begin(other.pageRecord2), std::end(other.pageRecord2), pageRecord2);
    std::copy(std::begin(other.braceStarts), std::end(other.braceStarts), braceStarts);
    std::copy(std::begin(other.namedStaves), std::end(other.namedStaves), namedStaves);
    std::copy(std::begin(other.pageValues), std::end(other.pageValues), pageValues);
    std::copy(std::begin(other.bracketMask), std::end(other.bracketMask), bracketMask);
    std::copy(std::begin(other.braceMask), std::end(other.braceMask), braceMask);
    std::copy(std::begin(other.braceDistances), std::end(other.braceDistances), braceDistances);
    // The initialisers copied bare pointers; these two references balance the releases in the
    // destructor.
    markerTree->retain();
    form->retain();
    trackIds->setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < other.trackIds->getCount(); ++i)
        trackIds->add(other.trackIds->at(i));
}

MLayout::~MLayout()
{
    form->release();
    markerTree->release();
    trackIds->removeAll();
    trackIds->release();
}

// The order of the fields is the stored format, and read takes them in the same order. Note that
// namedStaves comes before braceStarts. The masks and distances sit in the middle, ahead of the
// tree, so read has to know the stored version to find what follows.
bool MLayout::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s || !archive.writeString(name) || !writeSet(*s, groupStarts) || !writeSet(*s, pageRecord1) ||
        !writeSet(*s, pageRecord2) || !writeSet(*s, namedStaves) || !writeSet(*s, braceStarts))
        return false;
    for (const int16_t value : pageValues)
        if (!s->writeInt16(value))
            return false;
    if (!writeSet(*s, bracketMask) || !writeSet(*s, braceMask) || !s->writeFloat(braceDistances[0]) ||
        !s->writeFloat(braceDistances[1]))
        return false;
    return markerTree->write(archive) && trackIds->writeElements(archive) && form->write(archive);
}

bool MLayout::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    CmStr readName;
    int32_t groups[kSetWords], record1[kSetWords], record2[kSetWords], named[kSetWords], braces[kSetWords];
    int16_t values[kPageValueCount];
    if (!s || !archive.readString(readName) || !readSet(*s, groups) || !readSet(*s, record1) ||
        !readSet(*s, record2) || !readSet(*s, named) || !readSet(*s, braces))
        return false;
    for (int16_t& value : values)
        if (!s->readInt16(value))
            return false;
    // Version 0 data holds neither masks nor distances, so the masks stay zero and the distances
    // take their defaults. Version 1 adds the two masks, and version 2 the distances as well.
    int32_t brackets[kSetWords] = {}, curly[kSetWords] = {};
    const int32_t version = archive.getStoredClassVersion("MLayout");
    if (version >= 1 && (!readSet(*s, brackets) || !readSet(*s, curly)))
        return false;
    // The finite test below is needed beside the limit: a NaN compares false with any limit and
    // would otherwise pass.
    float distances[2] = {kDefaultBraceDistances[0], kDefaultBraceDistances[1]};
    if (version >= 2) {
        // A distance off the page is no layout of this program's: the brace would be drawn
        // nowhere a user could reach it.
        for (float& distance : distances)
            if (!s->readFloat(distance) || !std::isfinite(distance) || std::fabs(distance) > kMaxBraceDistance)
                return false;
    }
    // Each member read into an object of its own; the layout changes only when all came.
    auto dropAll = [](CmObject* a, CmObject* b, CmObject* c) {
        for (CmObject* o : {a, b, c})
            if (o)
                o->release();
    };
    auto* tree = new LayoutMarkerTree;
    auto* ids = new CmArray;
    auto* readForm = new ScLayoutForm;
    // The stream is sequential, so the first failure stops the chain; a later member would start
    // at the wrong place.
    bool ok = tree->read(archive) && ids->readElements(archive);
    // matches casts each element to ScTrackID without a check, so null elements and other classes
    // are refused here.
    for (int32_t i = 0; ok && i < ids->getCount(); ++i)
        ok = ids->at(i) && ids->at(i)->isA("ScTrackID");
    ok = ok && readForm->read(archive);
    if (!ok) {
        dropAll(tree, ids, readForm);
        return false;
    }
    // The identifiers are shared whatever mode was stored.
    if (ids->getOwnershipMode() != CmContainer::kModeShared) {
        // The new array takes its own references before the old one is released, so the
        // identifiers outlive it.
        auto* shared = new CmArray;
        shared->setOwnershipMode(CmContainer::kModeShared);
        for (int32_t i = 0; i < ids->getCount(); ++i)
            shared->add(ids->at(i));
        ids->release();
        ids = shared;
    }
    name = readName;
    std::copy(std::begin(groups), std::end(groups), groupStarts);
    std::copy(std::begin(record1), std::end(record1), pageRecord1);
    std::copy(std::begin(record2), std::end(record2), pageRecord2);
    std::copy(std::begin(named), std::end(named), namedStaves);
    std::copy(std::begin(braces), std::end(braces), braceStarts);
    std::copy(std::begin(values), std::end(values), pageValues);
    std::copy(std::begin(brackets), std::end(brackets), bracketMask);
    std::copy(std::begin(curly), std::end(curly), braceMask);
    std::copy(std::begin(distances), std::end(distances), braceDistances);
    // Only this layout's references are dropped. A copy sharing the old tree or form keeps it and
    // does not see the newly read one.
    dropAll(markerTree, trackIds, form);
    markerTree = tree;
    trackIds = ids;
    form = readForm;
    return true;
}

// Bit k lies in word k / 32 at position k % 32: k = 37 is bit 5 of word 1. An index outside the
// set reads as false.
bool MLayout::testBit(const int32_t (&set)[kSetWords], int32_t k)
{
    return k >= 0 && k < 32 * kSetWords && (uint32_t(set[k / 32]) >> (k % 32) & 1u) != 0;
}

void MLayout::setBit(int32_t (&set)[kSetWords], int32_t k, bool on)
{
    if (k < 0 || k >= 32 * kSetWords)
        return;
    // Unsigned arithmetic keeps bit 31 an ordinary bit and not a sign. An index outside the set
    // was already ignored above.
    const uint32_t bit = 1u << (k % 32);
    set[k / 32] = int32_t(on ? uint32_t(set[k / 32]) | bit : uint32_t(set[k / 32]) & ~bit);
}

// Each track of the score must be named by some identifier, in any order; a null track fails the
// match.
bool MLayout::matches(const Score& score) const
{
    MRoot* root = score.context ? score.context->getRoot() : nullptr;
    if (!root)
        return false;
    int32_t walked = 0;
    for (int16_t t = 0; t < score.context->trackCount(); ++t, ++walked) {
        MTrackEvent* track = scoreTrack(score, t);
        bool found = false;
        for (int32_t i = 0; track && !found && i < trackIds->getCount(); ++i)
            found = static_cast<ScTrackID*>(trackIds->at(i))->resolve(root) == track;
        if (!found)
            return false;
    }
    // The loop proves only that no track lacks an identifier. Comparing the counts also rejects a
    // layout with more: two tracks against three identifiers do not match.
    return walked == trackIds->getCount();
}

// Appends to the identifiers and to the name, so a second call would add both again; update calls
// it only while the list is empty. Without a root nothing is added.
void MLayout::bindTracks(const Score& score)
{
    trackIds->setOwnershipMode(CmContainer::kModeShared);
    MRoot* root = score.context ? score.context->getRoot() : nullptr;
    for (int16_t t = 0; root && t < score.context->trackCount(); ++t) {
        MTrackEvent* track = scoreTrack(score, t);
        if (!track)
            continue;
        auto* id = new ScTrackID(root->getEventID(track));
        trackIds->add(id);
        id->release();
        // Only the first track's name is used, appended to the name the layout already has.
        if (t == 0)
            name += track->getName();
    }
}

void MLayout::update(Score& score)
{
    if (trackIds->getCount() == 0)
        bindTracks(score);
    // In page mode the lines must not run past the score's range, so the tree is cut at its end.
    if (score.pageMode())
        markerTree->truncateAt(score, score.rangeEnd);
    // Neither the constructor nor read gives the form a root, so it is set on each update.
    if (score.context)
        form->setRoot(score.context->getRoot());
}

// Returns null without a root. The result is borrowed: the track's list holds the reference, and
// the caller must not release it.
MLayout* MLayout::findOrCreate(Score& score)
{
    MRoot* root = score.context ? score.context->getRoot() : nullptr;
    PLayoutTrack* track = PLayoutTrack::forRoot(root);
    if (!track)
        return nullptr;
    for (CmIDLink* link = track->layouts.getFirst(); link; link = link->getNext())
        if (auto* layout = static_cast<MLayout*>(link); layout->matches(score))
            return layout;
    auto* layout = new MLayout;
    // The accessor is reference counted, so the deleter releases it instead of deleting it.
    std::unique_ptr<MAccessor, void (*)(MAccessor*)> accessor(track->createAccessor(MDataNode::kWrite),
                                                              [](MAccessor* a) { a->release(); });
    accessor->insert(layout);
    layout->release();
    return layout;
}

// ---- PLayoutTrack

PLayoutTrack::PLayoutTrack() : MDataNode("Layouts") { layouts.setOwnershipMode(CmContainer::kModeShared); }

PLayoutTrack::PLayoutTrack(const PLayoutTrack& other) : MDataNode(other)
{
    // The copy lists the same layouts; an event is in one list at a time, so they are
    // copies sharing the trees and forms.
    layouts.setOwnershipMode(CmContainer::kModeShared);
    for (CmIDLink* link = other.layouts.getFirst(); link; link = link->getNext()) {
        auto* copy = new MLayout(*static_cast<MLayout*>(link));
        layouts.addLast(copy);
        copy->release();
    }
}

PLayoutTrack::~PLayoutTrack() { layouts.removeAll(); }

bool PLayoutTrack::write(FArchive& archive) { return layouts.writeElements(archive); }

bool PLayoutTrack::read(FArchive& archive)
{
    // A list that does not hold its layouts (mode 0) is not one this program stores.
    CmIDLinkedList read;
    if (!read.readElements(archive) || read.getOwnershipMode() == CmContainer::kModeNone)
        return false;
    // The rest of the code casts links to MLayout unchecked, so one foreign element refuses the
    // whole list, before the present layouts are touched.
    for (CmIDLink* link = read.getFirst(); link; link = link->getNext())
        if (!link->isA("MLayout"))
            return false;
    layouts.removeAll();
    layouts.takeOver(read);
    // The stored list may have used another owning mode; insertion and removal here count on
    // shared references.
    layouts.setOwnershipMode(CmContainer::kModeShared);
    return true;
}

PLayoutTrack* PLayoutTrack::existing(MRoot* root)
{
    return root ? static_cast<PLayoutTrack*>(root->getAttributes().getObject(kAttributeId, "PLayoutTrack")) : nullptr;
}

// Creates the track on first use. The root's attributes keep the reference after the release
// below, so the returned pointer is borrowed. Use existing to look without creating.
PLayoutTrack* PLayoutTrack::forRoot(MRoot* root)
{
    if (!root)
        return nullptr;
    if (PLayoutTrack* track = existing(root))
        return track;
    auto* track = new PLayoutTrack;
    track->setRoot(root);
    root->getAttributes().setObject(kAttributeId, track, CmContainer::kModeShared);
    track->release();
    return track;
}

MEvent* PLayoutTrack::getEvent(int32_t index) const { return static_cast<MEvent*>(layouts.at(index)); }

MAccessor* PLayoutTrack::createAccessor(int32_t mode) { return new MLayoutAccessor(this, mode); }

bool PLayoutTrack::insertEvent(MEvent* event)
{
    if (!event || !event->isA("MLayout"))
        return false;
    // Keeps the list ordered by start. The strict comparison puts an event after those with an
    // equal start: with starts 0 and 480, a new 480 goes last and a 240 goes between them.
    for (CmIDLink* link = layouts.getFirst(); link; link = link->getNext())
        if (static_cast<MEvent*>(link)->getStart() > event->getStart())
            return layouts.insertBefore(link, event);
    return layouts.addLast(event);
}

bool PLayoutTrack::removeEvent(MEvent* event)
{
    for (CmIDLink* link = layouts.getFirst(); link; link = link->getNext())
        if (link == event) {
            // Unlinking gives up the list's reference; this extra one keeps the event alive and is
            // left with the caller.
            event->retain();
            return layouts.unlink(event);
        }
    return false;
}

// ---- MLayoutAccessor

MLayoutAccessor::MLayoutAccessor(PLayoutTrack* track, int32_t mode) : MAccessor(mode), track_(track)
{
    track_->retain();
    first();
}

MLayoutAccessor::MLayoutAccessor(const MLayoutAccessor& other)
    : MAccessor(other), track_(other.track_), current_(other.current_)
{
    track_->retain();
}

MLayoutAccessor::~MLayoutAccessor() { track_->release(); }

// Returns the event the accessor stood on and then steps. After the last event the position is
// null, and neither next nor previous leaves it; first or setCurrent does.
MEvent* MLayoutAccessor::next()
{
    MEvent* at = current_;
    if (current_)
        current_ = static_cast<MEvent*>(current_->getNext());
    return at;
}

MEvent* MLayoutAccessor::previous()
{
    MEvent* at = current_;
    if (current_)
        current_ = static_cast<MEvent*>(current_->getPrevious());
    return at;
}

// An event that is not in the list leaves the position null after a full walk.
void MLayoutAccessor::setCurrent(MEvent* event)
{
    for (first(); current_ && current_ != event;)
        next();
}

bool MLayoutAccessor::removeCurrent()
{
    MEvent* at = current_;
    if (!at)
        return false;
    // The successor is fetched before the unlink, since afterwards the event may be gone or no
    // longer linked.
    current_ = static_cast<MEvent*>(at->getNext());
    return track_->layouts.unlink(at);
}

bool MLayoutAccessor::remove(MEvent* event)
{
    // Confirms membership first, so an event of another list is not unlinked through this one.
    if (indexOf(event) < 0)
        return false;
    if (current_ == event)
        current_ = static_cast<MEvent*>(event->getNext());
    return track_->layouts.unlink(event);
}

int32_t MLayoutAccessor::indexOf(MEvent* event) const
{
    int32_t i = 0;
    for (CmIDLink* link = track_->layouts.getFirst(); link; link = link->getNext(), ++i)
        if (link == event)
            return i;
    return -1;
}

void registerLayoutEventClasses()
{
    registerClass<ScTrackID>(FShared::classRecord(), &createDefaultInstance<ScTrackID>);
    // The version registered here belongs with the stored version that MLayout::read tests; a new
    // stored field needs a higher version and a matching branch there.
    registerClass<MLayout>(MEvent::classRecord(), &createDefaultInstance<MLayout>, MLayout::kStoredVersion);
    registerClass<PLayoutTrack>(MDataNode::classRecord(), &createDefaultInstance<PLayoutTrack>);
    // An accessor is built for a given track, so it is registered without a function for default
    // instances.
    registerClass<MLayoutAccessor>(MAccessor::classRecord(), nullptr);
}

} // namespace lumetra
