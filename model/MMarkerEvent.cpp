/*
 * Keeps the marker events' names, IDs and times through copying and both forms of storage, and
 * ties locator markers to the transport. Reads and loads fill the fields first and then call the
 * virtual lockAfterRead, where each kind restores its own flags and, for locator markers, the
 * name. A locator marker passes times through readLocator and writeLocator, which prefer the
 * registered transport device and otherwise use the global transport. Its link is switched by
 * addNodeUser and removeNodeUser, and a per-thread counter marks the moments when the marker
 * itself is moving the locator.
 */
#include "model/MMarkerEvent.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MModelServices.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

UTranslatedString leftLocatorText{"Left Locator"};
UTranslatedString rightLocatorText{"Right Locator"};

// Set while a locator marker moves the locator itself: it is in its place in the node
// already, or held by the command that moves it.
thread_local int32_t movingLocator = 0;

constexpr uint16_t kMarkerLocks = MEvent::kNotCopyable | MEvent::kNotResizable | MEvent::kNotMutable;

TTime transportLocator(int32_t tag)
{
    return tag == MTransportDeviceHook::kLeftLocatorTag ? gTransport().getLeftLocator()
                                                        : gTransport().getRightLocator();
}

// The transport takes both locators in one call, so the one that is not being set is read and
// handed back unchanged.
void setTransportLocator(int32_t tag, const TTime& time)
{
    TGTransport& transport = gTransport();
    if (tag == MTransportDeviceHook::kLeftLocatorTag)
        transport.setLocators(time, transport.getRightLocator());
    else
        transport.setLocators(transport.getLeftLocator(), time);
}

} // namespace

// A transport device without locator values of its own leaves them to the transport.
TTime MTransportDeviceHook::getLocator(int32_t tag) { return transportLocator(tag); }
TTime MTransportDeviceHook::getDisplayedPositionTime() const
{
    return const_cast<MTransportDeviceHook*>(this)->getPositionTime();
}
void MTransportDeviceHook::setLocator(int32_t tag, const TTime& time) { setTransportLocator(tag, time); }

void MTransportDeviceHook::setLocators(const TTime& left, const TTime& right, bool play)
{
    setLocator(kLeftLocatorTag, left);
    setLocator(kRightLocatorTag, right);
    if (!play)
        return;
    // Playback starts from the left locator in seconds, less the preroll when pre/post-roll is on:
    // a left locator at 10 s with a 2 s preroll locates to 8 s. The locators themselves stay as
    // given.
    TTime from(gSecondsDomain, left);
    if (isPrePostRollOn())
        from.setValue(from.getValue() - getPrerollTime().convertInto(gSecondsDomain));
    locate(from);
    start();
}

// --- Position marker -------------------------------------------------------------------------

MMarkerEvent::MMarkerEvent() { setFlags(uint16_t(getFlags() | kMarkerLocks | kMarkerFlags)); }

// The start comes through the virtual getStart, so copying a linked locator marker takes the
// transport's present locator and not the value last kept.
MMarkerEvent::MMarkerEvent(const MMarkerEvent& other)
    : MEvent(other), start_(other.getStart()), name_(other.name_), id_(other.id_)
{
    setFlags(uint16_t(getFlags() | kMarkerLocks | kMarkerFlags));
}

void MMarkerEvent::lockAfterRead() { setFlags(uint16_t(getFlags() | kNotCopyable | kNotResizable)); }

bool MMarkerEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // Name and ID are read into locals, so a failure in either leaves the marker's own fields as
    // they were.
    CmStr name;
    int32_t id = 0;
    if (!name.read(archive) || !stream->readInt32(id))
        return false;
    name_ = std::move(name);
    id_ = id;
    // The result is held back so that the locks are set again even when the base's read fails.
    const bool done = MEvent::read(archive);
    lockAfterRead();
    return done && archive.getError() == kArchiveNoError;
}

bool MMarkerEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !name_.write(archive) || !stream->writeInt32(id_))
        return false;
    return MEvent::write(archive) && archive.getError() == kArchiveNoError;
}

bool MMarkerEvent::saveAttributes(FAttributes& attributes)
{
    MEvent::saveAttributes(attributes);
    attributes.setString("Name", name_, true);
    attributes.setInt("ID", int64_t(id_));
    return true;
}

bool MMarkerEvent::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    // A name longer than any stored text is damage, not a marker's description.
    if (attributes.getString("Name", name) && int64_t(name.length()) < CmStr::kMaxStoredLength)
        name_ = std::move(name);
    // A missing key leaves the field's current value in place.
    int64_t id = 0;
    if (attributes.getInt64("ID", id))
        id_ = int32_t(id);
    MEvent::loadAttributes(attributes);
    lockAfterRead();
    return true;
}

// --- Cycle marker ----------------------------------------------------------------------------

MRangeMarkerEvent::MRangeMarkerEvent() { setResizable(true); }

MRangeMarkerEvent::MRangeMarkerEvent(const MRangeMarkerEvent& other) : MMarkerEvent(other), length_(other.length_)
{
    // The base's copy constructor has just set the not-resizable lock, so it has to be lifted
    // here, after it.
    setResizable(true);
}

void MRangeMarkerEvent::lockAfterRead()
{
    MMarkerEvent::lockAfterRead();
    setResizable(true);
}

// --- Locator marker --------------------------------------------------------------------------

const char* MCycleEvent::locatorName(int32_t index)
{
    return index == kLeftLocator ? leftLocatorText.getText() : rightLocatorText.getText();
}

TTime MCycleEvent::readLocator(int32_t tag)
{
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    return device ? device->getLocator(tag) : transportLocator(tag);
}

void MCycleEvent::writeLocator(int32_t tag, const TTime& time)
{
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
        device->setLocator(tag, time);
    else
        setTransportLocator(tag, time);
}

bool MCycleEvent::isMovingLocator() { return movingLocator > 0; }

// Index 0 is not kLeftLocator, so locatorName gives this instance the right locator's text; a
// later read names it again from the ID it brings.
MCycleEvent::MCycleEvent() { name_ = locatorName(0); }

MCycleEvent::MCycleEvent(int32_t index, const TTimeDomain& domain) : domain_(domain)
{
    // Set before getStart below, which picks the locator to read by this index.
    id_ = index;
    name_ = locatorName(index);
    setRemovable(false);
    // Linked for one read: the marker begins where the locator is.
    linked_ = true;
    getStart();
    linked_ = false;
}

MCycleEvent::MCycleEvent(const MCycleEvent& other) : MMarkerEvent(other), domain_(other.domain_) {}

int32_t MCycleEvent::locatorTag() const
{
    return getIndex() == kLeftLocator ? MTransportDeviceHook::kLeftLocatorTag : MTransportDeviceHook::kRightLocatorTag;
}

double MCycleEvent::getStart() const
{
    if (linked_)
        start_ = domain_.convertTime(readLocator(locatorTag()));
    return start_;
}

// The comparison keeps a marker that already agrees with the transport from writing the locator
// again. The counter is raised only around the write, so code called from within it on this thread
// sees isMovingLocator answer true.
void MCycleEvent::setStart(double start)
{
    start_ = start;
    if (!linked_)
        return;
    const TTime time(domain_, start);
    if (!time.isEqual(readLocator(locatorTag()))) {
        ++movingLocator;
        writeLocator(locatorTag(), time);
        --movingLocator;
    }
}

void MCycleEvent::addNodeUser(MDataNode* from)
{
    if (!linked_) {
        // The link comes first, since setStart leaves the locator alone while unlinked. The kept
        // start_ is passed directly because getStart would now overwrite it with the locator's
        // time.
        linked_ = true;
        setStart(start_);
    }
    MMarkerEvent::addNodeUser(from);
}

void MCycleEvent::removeNodeUser(MDataNode* from)
{
    // Called for its effect on start_ while still linked: if the locator went from 4.0 to 6.0
    // since the last read, the marker keeps 6.0. After unlinking, it would stay at 4.0.
    getStart();
    linked_ = false;
    MMarkerEvent::removeNodeUser(from);
}

void MCycleEvent::lockAfterRead()
{
    MMarkerEvent::lockAfterRead();
    // Replaces whatever name was stored; the ID is already in place when this runs.
    name_ = locatorName(getIndex());
    setRemovable(false);
}

void registerMarkerEventClasses()
{
    registerClass<MMarkerEvent>(MEvent::classRecord(), &createDefaultInstance<MMarkerEvent>, 0);
    registerClass<MCycleEvent>(MMarkerEvent::classRecord(), &createDefaultInstance<MCycleEvent>, 0);
    registerClass<MRangeMarkerEvent>(MMarkerEvent::classRecord(), &createDefaultInstance<MRangeMarkerEvent>, 0);
}

} // namespace lumetra
