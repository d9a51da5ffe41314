/*
 * Keeps one project's marker track and carries out the transport's marker operations on it. The
 * device holds a counted track, listens to that track's node as a dependent, and passes the node's
 * changes on to its own dependents. Loading and creation replace the track through adopt and then
 * call initDefaults, which starts the listening again. Inserting and moving markers go through
 * commands, while locating goes to the transport device hook or, without one, to the global
 * transport. Once connected, a locator change arrives in update and leads to resortLocators.
 * MMarkerIdCommand renumbers a marker and serves as its own undo.
 */
#include "model/PMarkerDevice.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/commands/MCommandSupport.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumetra {

namespace {

UTranslatedString insertMarkerText{"Insert Marker"};
UTranslatedString moveEventsText{"Move Events"};

// A marker closer than this after the play position is where playback already is.
constexpr double kNextMarkerTolerance = 0.0001;

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

// Without a device hook the global transport answers, so the marker operations also work when no
// device is installed.
TTime songPosition()
{
    MTransportDeviceHook* device = transportDevice();
    return device ? device->getPositionTime() : gTransport().getPosition();
}

void locateTransport(const TTime& time)
{
    if (MTransportDeviceHook* device = transportDevice())
        device->locate(time);
    else
        gTransport().locate(time);
}

} // namespace

// --- Construction ----------------------------------------------------------------------------

PMarkerDevice::PMarkerDevice() = default;

PMarkerDevice::PMarkerDevice(const char* nodeName, MRoot* root) { makeTrack(nodeName, root); }

// Clones share the track, so its device pointer is cleared only when it points here; another
// device's link stays intact. The node must be left before the release, because followNode reaches
// it through track_.
PMarkerDevice::~PMarkerDevice()
{
    if (connected_) {
        // A device that goes while connected must not stay a listener of the locators.
        if (MTransportDeviceHook* device = transportDevice())
            device->removeLocatorListener(this);
    }
    followNode(false);
    if (track_) {
        if (track_->getDevice() == this)
            track_->setDevice(nullptr);
        track_->release();
    }
}

void PMarkerDevice::makeTrack(const char* nodeName, MRoot* root)
{
    adopt(new MMarkerTrackEvent(root, nodeName, this));
    initDefaults();
}

// Takes over the caller's reference and adds none: makeTrack passes a new object, read the object
// it got from the archive, and loadAttributes retains first. The new track is not followed until
// initDefaults runs.
void PMarkerDevice::adopt(MMarkerTrackEvent* track)
{
    // Must come before track_ changes, or the device would be removed from the new node and stay a
    // dependent of the old one.
    followNode(false);
    if (track_) {
        if (track_->getDevice() == this)
            track_->setDevice(nullptr);
        track_->release();
    }
    track_ = track;
    if (track_)
        track_->setDevice(this);
}

// Bypasses adopt, so the shared track keeps its present device. The copy neither follows the node
// nor is connected.
CmObject* PMarkerDevice::clone() const
{
    auto* copy = new PMarkerDevice;
    if (track_) {
        track_->retain();
        copy->track_ = track_;
    }
    return copy;
}

void PMarkerDevice::followNode(bool on)
{
    MDataNode* node = track_ ? track_->getNode() : nullptr;
    // Asking for the present state does nothing, so the node has this device as a dependent only
    // once. Without a node following_ keeps its value.
    if (!node || on == following_)
        return;
    on ? node->addDependent(this) : node->removeDependent(this);
    following_ = on;
}

// Can be called repeatedly, as followNode ignores a second request.
bool PMarkerDevice::initDefaults()
{
    followNode(true);
    return true;
}

bool PMarkerDevice::handleMessage(FMessage* message) { return track_ && track_->handleMessage(message); }

MRoot* PMarkerDevice::getRoot() const { return track_ ? track_->getRoot() : nullptr; }

// --- Archives --------------------------------------------------------------------------------

bool PMarkerDevice::read(FArchive& archive)
{
    // Discards a class name left by an earlier read, so that the one taken below can only concern
    // this object.
    archive.takeSkippedClass();
    CmObject* object = archive.readObject("MMarkerTrackEvent", true);
    auto* track = dynamic_cast<MMarkerTrackEvent*>(object);
    if (object && !track) {
        // An object of another class is not adopted, so the reference from readObject is given
        // back here.
        object->release();
        return false;
    }
    // A track of a class this program does not have is not passed over: the new empty
    // track that would stand in its place is what the next save would write.
    if (!object && archive.getError() == kArchiveNoError) {
        const std::string skipped = archive.takeSkippedClass();
        if (!skipped.empty()) {
            archive.setError(kArchiveWrongClass);
            archive.describeInnerFailure("a marker track of class \"" + skipped +
                                         "\", which this program does not have");
            return false;
        }
    }
    // With no object and no error the device keeps the track it had, possibly none, and the read
    // still succeeds; makeTrack can supply one afterwards.
    if (track) {
        adopt(track);
        initDefaults();
    }
    return archive.getError() == kArchiveNoError;
}

bool PMarkerDevice::write(FArchive& archive)
{
    return archive.writeObject(track_, true) && archive.getError() == kArchiveNoError;
}

bool PMarkerDevice::saveAttributes(FAttributes& attributes)
{
    if (track_)
        attributes.setObject("Track", track_);
    return true;
}

bool PMarkerDevice::loadAttributes(FAttributes& attributes)
{
    // getObject lends the object: the device takes a reference of its own.
    if (auto* track = dynamic_cast<MMarkerTrackEvent*>(attributes.getObject("Track", "MMarkerTrackEvent"))) {
        // Also covers loading the track already held: adopt releases the old reference, and this
        // one keeps the object alive.
        track->retain();
        adopt(track);
        initDefaults();
    }
    return true;
}

// --- Numbering -------------------------------------------------------------------------------

MMarkerEvent* PMarkerDevice::findPositionMarker(int32_t id) const
{
    return track_ ? MMarkerTrackEvent::findMarker(track_->getNode(), id, false) : nullptr;
}

MRangeMarkerEvent* PMarkerDevice::findCycleMarker(int32_t id) const
{
    return track_ ? dynamic_cast<MRangeMarkerEvent*>(MMarkerTrackEvent::findMarker(track_->getNode(), id, true))
                  : nullptr;
}

// Numbers below 2 are refused outright; from 2 on, a number is free when no marker in the node has
// it. Without a track every number from 2 up counts as free, and insertMarkerNumbered then refuses
// for lack of a node.
bool PMarkerDevice::isPositionIdFree(int32_t id) const { return id >= 2 && !findPositionMarker(id); }

// Unlike the position series this has no lower bound, so 0 is free when no cycle marker has it.
bool PMarkerDevice::isCycleIdFree(int32_t id) const { return !findCycleMarker(id); }

int32_t PMarkerDevice::newPositionId() const
{
    return MMarkerTrackEvent::newId(track_ ? track_->getNode() : nullptr, false);
}

int32_t PMarkerDevice::newCycleId() const
{
    return MMarkerTrackEvent::newId(track_ ? track_->getNode() : nullptr, true);
}

// --- Transport operations --------------------------------------------------------------------

bool PMarkerDevice::insertMarkerNumbered(int32_t id)
{
    MDataNode* node = track_ ? track_->getNode() : nullptr;
    if (!node)
        return false;
    auto* marker = new MMarkerEvent;
    marker->setID(id);
    // Starts are kept in the track's own time domain, so the song position is converted first.
    marker->setStart(track_->getDomain().convertTime(songPosition()));
    auto* insert = new MInsertCommand(marker, node);
    const bool done = insert->perform(insertMarkerText.getText(), getRoot());
    insert->release();
    return done;
}

bool PMarkerDevice::insertMarker() { return insertMarkerNumbered(newPositionId()); }

// With markers 1, 2 and 3 in the node, setMarker(5) inserts a marker 5 and setMarker(3) moves the
// existing one. setMarker(1) never inserts: 1 is never free, so it moves marker 1 or returns false
// when there is none.
bool PMarkerDevice::setMarker(int32_t n)
{
    if (n <= 0)
        return false;
    if (isPositionIdFree(n))
        return insertMarkerNumbered(n);
    MMarkerEvent* marker = findPositionMarker(n);
    return marker && moveMarkerTo(marker, songPosition());
}

bool PMarkerDevice::locateToMarker(int32_t n)
{
    MMarkerEvent* marker = findPositionMarker(n);
    if (!marker)
        return false;
    // A marker was found, so track_ is set. The TTime carries the domain with the value, which
    // leaves conversion to the transport.
    locateTransport(TTime(track_->getDomain(), marker->getStart()));
    return true;
}

// Takes the start of every event in the node, cycle markers included. True with an empty list
// means a node without markers; false means there was nothing to read.
bool PMarkerDevice::gatherStarts(std::vector<double>& starts) const
{
    MAccessor* accessor = track_ && track_->getNode() ? track_->getNode()->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return false;
    // A negative count cast to size_t would become a huge reservation, hence the max.
    starts.reserve(size_t(std::max(0, accessor->count())));
    while (MEvent* event = accessor->next())
        starts.push_back(event->getStart());
    accessor->release();
    // The node keeps start order, but a linked locator marker reads the live locator.
    std::sort(starts.begin(), starts.end());
    return true;
}

void PMarkerDevice::locateNext(const TTime& time)
{
    std::vector<double> starts;
    if (!gatherStarts(starts))
        return;
    const double local = track_->getDomain().convertTime(time);
    // upper_bound skips starts equal to the position: with starts 1, 2, 4 and position 2 it gives
    // 4. Repeated calls therefore advance instead of staying on the same marker.
    auto next = std::upper_bound(starts.begin(), starts.end(), local);
    if (next != starts.end())
        locateTransport(TTime(track_->getDomain(), *next));
}

void PMarkerDevice::locatePrevious(const TTime& time)
{
    std::vector<double> starts;
    if (!gatherStarts(starts))
        return;
    const double local = track_->getDomain().convertTime(time);
    // lower_bound finds the first start not before the position, and the one ahead of it is the
    // target: with starts 1, 2, 4 and position 2 that is 1. At position 1 nothing lies ahead, so
    // the transport goes to zero.
    auto previous = std::lower_bound(starts.begin(), starts.end(), local);
    if (previous != starts.begin())
        locateTransport(TTime(track_->getDomain(), *std::prev(previous)));
    else
        locateTransport(TTime(gSecondsDomain, 0.0));
}

// Stops at the first match in node order without sorting, so it depends on the node being in start
// order, which resortLocators restores after a locator moves. The 0.0 for no marker is also the
// answer without a track.
double PMarkerDevice::timeOfNextMarker(const TTime& time) const
{
    MAccessor* accessor = track_ && track_->getNode() ? track_->getNode()->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return 0.0;
    const TTimeDomain& domain = track_->getDomain();
    const double local = domain.convertTime(time);
    double answer = 0.0;
    while (MEvent* event = accessor->next()) {
        // Only point markers count here, whereas gatherStarts takes every event.
        if (!event->isA("MMarkerEvent") || !event->isPointEvent())
            continue;
        const double start = event->getStart();
        // At position 10.0 a marker at 10.00005 is passed over, since it is only 0.00005 away,
        // while one at 10.001 is taken.
        if (start > local && !(std::fabs(start - local) <= kNextMarkerTolerance)) {
            answer = gSecondsDomain.convertTime(TTime(domain, start));
            break;
        }
    }
    accessor->release();
    return answer;
}

namespace {
PMarkerDevice::WindowMaker gWindowMaker = nullptr;
} // namespace

// A later call replaces the maker, and null removes it, after which openWindow returns nullptr.
void PMarkerDevice::setWindowMaker(WindowMaker maker) { gWindowMaker = maker; }

CmObject* PMarkerDevice::openWindow(CmObject* timeScale)
{
    return gWindowMaker && track_ ? gWindowMaker(this, timeScale) : nullptr;
}

bool PMarkerDevice::recallCycleMarker(int32_t n)
{
    MRangeMarkerEvent* cycle = findCycleMarker(n);
    if (!cycle)
        return false;
    const TTimeDomain& domain = track_->getDomain();
    const TTime left(domain, cycle->getStart());
    // The end is summed in the track's domain before any conversion, because start and length are
    // both in its units.
    const TTime right(domain, cycle->getStart() + cycle->getLength());
    if (MTransportDeviceHook* device = transportDevice()) {
        device->setLocator(MTransportDeviceHook::kLeftLocatorTag, left);
        device->setLocator(MTransportDeviceHook::kRightLocatorTag, right);
    } else {
        gTransport().setLocators(left, right);
    }
    return true;
}

bool PMarkerDevice::moveMarkerTo(MMarkerEvent* marker, const TTime& time)
{
    MDataNode* node = track_ ? track_->getNode() : nullptr;
    if (!node || !marker)
        return false;
    // The marker's priority is passed along unchanged; only the start is meant to move.
    auto* move = new MMoveInsideCommand(marker, node, track_->getDomain().convertTime(time), marker->getPriority(), -1);
    const bool done = move->perform(moveEventsText.getText(), getRoot());
    move->release();
    return done;
}

void PMarkerDevice::connect()
{
    // The flag makes repeated calls harmless: each connect that takes effect adds one listener and
    // one node user, and disconnect takes both away again.
    if (connected_ || !track_)
        return;
    connected_ = true;
    if (MTransportDeviceHook* device = transportDevice())
        device->addLocatorListener(this);
    // The track event's own user count, not the marker track's (which adds locators).
    track_->MTrackEvent::addNodeUser(nullptr);
}

void PMarkerDevice::disconnect()
{
    if (!connected_ || !track_)
        return;
    connected_ = false;
    if (MTransportDeviceHook* device = transportDevice())
        device->removeLocatorListener(this);
    track_->MTrackEvent::removeNodeUser(nullptr);
}

void PMarkerDevice::setMarkerInActiveProject(int32_t n)
{
    MRoot* root = MProject::instance().getActiveRoot();
    if (PMarkerDevice* device = root ? root->getMarkerDevice() : nullptr)
        device->setMarker(n);
}

void PMarkerDevice::locateToMarkerInActiveProject(int32_t n)
{
    MRoot* root = MProject::instance().getActiveRoot();
    if (PMarkerDevice* device = root ? root->getMarkerDevice() : nullptr)
        device->locateToMarker(n);
}

// --- Locator changes -------------------------------------------------------------------------

void PMarkerDevice::update(CmObject* sender, int32_t hint)
{
    MDataNode* node = track_ ? track_->getNode() : nullptr;
    if (!node)
        return;
    // The node's own changes are only forwarded. This includes the changed(1) that resortLocators
    // sends, so a re-sort does not start another one.
    if (sender == node) {
        changed(hint);
        return;
    }
    // A locator marker that moves the locator itself is in its place already.
    MTransportDeviceHook* device = transportDevice();
    if (device && device->isLocatorValue(sender) && !MCycleEvent::isMovingLocator())
        resortLocators();
}

// Linked locator markers read their start from the live locators, so a locator move can leave them
// out of order in the node. Taking them out and adding them again lets the node place them by
// their present starts.
void PMarkerDevice::resortLocators()
{
    MDataNode* node = track_->getNode();
    MMarkerEvent* left = findPositionMarker(MCycleEvent::kLeftLocator);
    MMarkerEvent* right = findPositionMarker(MCycleEvent::kRightLocator);
    // A marker that a command holds out of the node while it moves it is put back by the
    // command; only those in the node are re-sorted here.
    MMarkerEvent* markers[2] = {left, right};
    bool inNode[2] = {false, false};
    if (MAccessor* accessor = node->createAccessor(MAccessor::kWrite)) {
        for (int32_t i = 0; i < 2; ++i) {
            // inNode records the result of removeEvent, so a marker is added back only if it was
            // really taken out and cannot end up in the node twice.
            if (markers[i] && accessor->contains(markers[i]))
                inNode[i] = node->removeEvent(markers[i]);
        }
        // Both are out before either returns, so neither is placed against the other's stale
        // position. If the left locator moves from 10 to 30 while the right stays at 20, the node
        // ends up with right before left.
        for (int32_t i = 0; i < 2; ++i) {
            if (inNode[i])
                node->addEvent(markers[i]);
        }
        accessor->release();
    }
    const TTimeDomain& domain = track_->getDomain();
    const double a = domain.convertTime(MCycleEvent::readLocator(MTransportDeviceHook::kLeftLocatorTag));
    const double b = domain.convertTime(MCycleEvent::readLocator(MTransportDeviceHook::kRightLocatorTag));
    // The locators may be crossed: with left at 30 and right at 20 the range is still 20 to 30.
    // The range and the change are reported even when no accessor could be made.
    node->extendChangedRange(std::min(a, b), std::max(a, b), false);
    node->changed(1);
}

// --- Marker number command -------------------------------------------------------------------

MMarkerIdCommand::MMarkerIdCommand(MMarkerEvent* marker, PMarkerDevice* device, int32_t wantedId)
    : marker_(marker), device_(device), id_(wantedId), cycle_(marker && marker->isA("MRangeMarkerEvent"))
{
}

void MMarkerIdCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    commands::collect(nodes, track ? track->getNode() : nullptr);
    commands::collect(events, marker_);
}

// id_ is the number to give and afterwards holds the number replaced, which is why undo can simply
// call this again. Marker 3 wanting 5, held by another marker, gives 5 to itself, 3 to the other,
// and leaves id_ at 3; the next run swaps them back and leaves 5.
void MMarkerIdCommand::execute()
{
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    // A locator marker's number is its index and never changes.
    if (!marker_ || !node || marker_->isA("MCycleEvent")) {
        setFlag(kChanged, false);
        return;
    }
    const int32_t old = marker_->getID();
    const bool free = cycle_ ? device_->isCycleIdFree(id_) : device_->isPositionIdFree(id_);
    MMarkerEvent* other = nullptr;
    if (!free) {
        // Can still find nothing: a position number below 2 is never free, even when no marker has
        // it.
        other = cycle_ ? device_->findCycleMarker(id_) : device_->findPositionMarker(id_);
        // Its own number again, or a partner that may not take part, changes nothing.
        if (!other || other == marker_ || !other->canRemove()) {
            setFlag(kChanged, false);
            return;
        }
    }
    // Held until both numbers are changed. The partner was looked up before, because a search by
    // number midway would meet two markers with the old one.
    MAccessor* accessor = node->createAccessor(MAccessor::kWrite);
    if (other) {
        other->setID(old);
        node->eventChanged(other, false);
    }
    marker_->setID(id_);
    node->eventChanged(marker_, false);
    if (accessor)
        accessor->release();
    // Only now, since setID above still needed the wanted number.
    id_ = old;
    setFlag(kChanged, true);
}

void registerMarkerDeviceClasses()
{
    // The default instance has no track; read or loadAttributes gives it one.
    registerClass<PMarkerDevice>(FShared::classRecord(), &createDefaultInstance<PMarkerDevice>);
    registerClass<MMarkerIdCommand>(MCommand::classRecord(), &createDefaultInstance<MMarkerIdCommand>);
}

} // namespace lumetra
