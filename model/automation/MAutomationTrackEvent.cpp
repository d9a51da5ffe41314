/*
 * Implements the automation lane of one device parameter: how it is built, stored, copied and
 * evaluated, and how its point list is thinned. A lane without points answers with its initial
 * value; with points, getValueAt interpolates between the neighbours of the asked time. Reduction
 * copies the points into an array, picks the indices to drop according to the curve kind, and
 * turns them into one removal command, so the thinning loops themselves do not touch the list. The
 * reduction level is one program-wide number that all lanes share and a preference sets.
 */
#include "model/automation/MAutomationTrackEvent.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MAccessor.h"
#include "model/MRoot.h"
#include "model/automation/MAutoListNode.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationOperations.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationWritePass.h"
#include "model/automation/MParamEvent.h"
#include "model/commands/MInsertCommand.h"
#include "model/playback/PParamEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumetra {

MAutomationTrackEvent::MAutomationTrackEvent() { initialise(); }

MAutomationTrackEvent::MAutomationTrackEvent(MAutomationTrack* track, int32_t tag) : tag_(tag)
{
    // The event holds its own reference to the new list, so the one from creation is dropped
    // straight after setNode. The base class's setNode is enough here because the node already has
    // the right kind.
    auto* node = new MAutoListNode;
    MTrackEvent::setNode(node);
    node->release();
    setTrack(track);
    initialise();
    // Without a track, a device or a value for the tag, the lane keeps its initial value of 0 and
    // takes no type from the device.
    PDeviceNode* device = track ? track->getDevice() : nullptr;
    if (UValue* value = device ? device->queryParameterKind5(tag) : nullptr) {
        device->automationLaneCreated(tag);
        const int32_t type = value->getType();
        uint32_t flags = getTrackFlags();
        if (type == UValue::kTypeOnOff)
            flags |= kOnOff;
        else if (type == UValue::kTypeReversedNumber)
            flags |= kType4;
        setTrackFlags(flags);
        initialValue_ = value->getNormalized();
    }
}

MAutomationTrackEvent::MAutomationTrackEvent(const MAutomationTrackEvent& other)
    : MTrackEvent(other.getNode(), other.getTrack()), tag_(other.tag_), initialValue_(other.initialValue_)
{
    // initialise gives the copy its own difference object, which is then filled from the other's
    // value; a shared pointer would be released by both destructors. It runs before the flags are
    // copied, so the source's flags have the last word. The write pass is not taken over, because
    // it has a single owner.
    initialise();
    setFlags(other.getFlags());
    setTrackFlags(other.getTrackFlags());
    difference_->setFloatValue(other.difference_->getFloatValue());
}

MAutomationTrackEvent::~MAutomationTrackEvent()
{
    // A pass is ended before its event goes (deactivate); one left over only frees.
    delete writePass_;
    // Passing null drops the reference that setChaseEvent took.
    setChaseEvent(nullptr);
    if (difference_)
        difference_->release();
}

void MAutomationTrackEvent::initialise()
{
    // The range is -1 to 1 because the object holds the gap between two normalized values: a
    // control at 0.2 over automation at 0.9 gives -0.7.
    if (!difference_)
        difference_ = new UFloatValue(-1.0f, 1.0f);
    setTrackFlags(getTrackFlags() | kMadeFlags);
    setCopyable(false);
    getAttributes().setInt64(kMinimumRowsId, 1, true);
}

// --- Persistence -----------------------------------------------------------------------------

int16_t MAutomationTrackEvent::getStoredFlags() const
{
    // The stored bits have their own numbering, apart from the track flags: kOnOff is 0x80 in
    // memory and 1 when stored. The X-Over flags have no stored bit here.
    const uint32_t flags = getTrackFlags();
    int16_t bits = 0;
    if (flags & kOnOff)
        bits |= kStoredOnOff;
    if (flags & kType4)
        bits |= kStoredType4;
    // Shown counts only for a lane outside the device's track. Track flags 0x2020 (shown and in
    // the device's track) are stored as 8 alone, and come back as 0x2000 without kLaneShown.
    if (isVisibleLane())
        bits |= kStoredVisible;
    if (flags & kInDeviceTrack)
        bits |= kStoredInDevice;
    return bits;
}

void MAutomationTrackEvent::setStoredFlags(int16_t bits)
{
    uint32_t flags = getTrackFlags();
    // Each of the four flags is set or cleared to match its bit, so a missing bit removes the
    // flag. The other track flags pass through unchanged.
    auto apply = [&flags, bits](int16_t bit, uint32_t flag) { flags = (bits & bit) ? (flags | flag) : (flags & ~flag); };
    apply(kStoredOnOff, kOnOff);
    apply(kStoredType4, kType4);
    apply(kStoredVisible, kLaneShown);
    apply(kStoredInDevice, kInDeviceTrack);
    setTrackFlags(flags);
}

bool MAutomationTrackEvent::read(FArchive& archive)
{
    // Nested records change the archive's version while they are read.
    const int32_t version = archive.getClassVersion();
    if (!MTrackEvent::read(archive))
        return false;
    // A version 0 record ends with the base part. Tag and initial value then stay as they were, -1
    // and 0 in a newly made event.
    if (version <= 0)
        return true;
    FByteStream* stream = archive.getStream();
    int16_t bits = 0;
    // The order and widths must match write. The bits go through a local, so a record that breaks
    // off early does not reach setStoredFlags.
    if (!stream || !stream->readInt32(tag_) || !stream->readFloat(initialValue_) || !stream->readInt16(bits))
        return false;
    setStoredFlags(bits);
    return archive.getError() == kArchiveNoError;
}

bool MAutomationTrackEvent::write(FArchive& archive)
{
    if (!MTrackEvent::write(archive))
        return false;
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(tag_) && stream->writeFloat(initialValue_) &&
           stream->writeInt16(getStoredFlags()) && archive.getError() == kArchiveNoError;
}

bool MAutomationTrackEvent::saveAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::saveAttributes(attributes))
        return false;
    attributes.setInt("Tag", tag_);
    attributes.setFloat("Init", initialValue_);
    attributes.setInt("Flags", getStoredFlags());
    return true;
}

bool MAutomationTrackEvent::loadAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::loadAttributes(attributes))
        return false;
    // The results for "Tag" and "Init" are not checked, so their absence does not fail the load.
    // "Flags" is checked, because applying the default of 0 would clear all four flags.
    attributes.getInt32("Tag", tag_);
    attributes.getFloat("Init", initialValue_);
    int16_t bits = 0;
    if (attributes.getInt16("Flags", bits))
        setStoredFlags(bits);
    return true;
}

// --- Event operations ------------------------------------------------------------------------

MEvent* MAutomationTrackEvent::copy(int32_t mode) const
{
    // The new event asks the device again for its type and current value; this lane's own initial
    // value and points are not carried over.
    if (mode == 1)
        return new MAutomationTrackEvent(getAutomationTrack(), tag_);
    if (mode == 2)
        return nullptr;
    return MTrackEvent::copy(mode);
}

bool MAutomationTrackEvent::deactivate()
{
    if (MAutomationTrack* track = getAutomationTrack())
        track->endPassFor(this);
    return true;
}

void MAutomationTrackEvent::setRecording(bool on)
{
    // The lane has no row of its own in this case, so the first event of the parent node is
    // switched as well. The lane's own state is set either way.
    if (getTrackFlags() & kInDeviceTrack) {
        MDataNode* parent = getParentNode();
        if (auto* owner = dynamic_cast<MTrackEvent*>(parent ? parent->getFirstUserEvent() : nullptr))
            owner->setRecording(on);
    }
    MTrackEvent::setRecording(on);
}

const char* MAutomationTrackEvent::getName() const
{
    PDeviceNode* device = getDevice();
    if (!device)
        return UTranslator::instance().translate("Automation");
    // The text is kept in a member so that the returned pointer outlives this call. The next
    // getName call overwrites it.
    nameText_ = device->getName();
    return nameText_.text() ? nameText_.text() : "";
}

bool MAutomationTrackEvent::setNode(MDataNode* node)
{
    // Null clears the node, and a list of the right kind is adopted as it is. Any other list only
    // gives up its points and is not kept itself.
    if (!node || dynamic_cast<MAutoListNode*>(node))
        return MTrackEvent::setNode(node);
    auto* list = dynamic_cast<MListNode*>(node);
    if (!list)
        return false;
    // An older list kind: its points move into a list of our own.
    if (!dynamic_cast<MAutoListNode*>(getNode())) {
        auto* own = new MAutoListNode;
        MTrackEvent::setNode(own);
        own->release();
    }
    auto* own = static_cast<MAutoListNode*>(getNode());
    // The points are gathered first because taking one out of the old list would break the
    // nextEvent chain being walked.
    std::vector<MEvent*> points;
    for (MEvent* event = list->getEventList().firstEvent(); event; event = event->nextEvent())
        points.push_back(event);
    // Each point's reference passes from the old list to ours.
    for (MEvent* point : points) {
        // After a successful removal the reference is ours; if our list refuses the point, it has
        // to be released here or it would leak.
        if (list->removeEvent(point) && !own->addEvent(point))
            point->release();
    }
    return true;
}

// --- The curve -------------------------------------------------------------------------------

double MAutomationTrackEvent::getValueAt(double time) const
{
    MDataNode* node = getNode();
    MAccessor* accessor = node ? node->createAccessor(MDataNode::kRead) : nullptr;
    if (!accessor)
        return initialValue_;
    // Releases the accessor on every one of the returns below.
    struct Release {
        MAccessor* accessor;
        ~Release() { accessor->release(); }
    } release{accessor};
    accessor->first();
    auto* current = static_cast<MParamEvent*>(accessor->current());
    if (!current)
        return initialValue_;
    // The first point's value also holds before it, and the last one's after it. The initial value
    // therefore does not shape a lane that has points.
    if (time <= current->getStart())
        return current->getValue();
    accessor->last();
    auto* last = static_cast<MParamEvent*>(accessor->current());
    if (time >= last->getStart())
        return last->getValue();
    accessor->seekTime(time);
    // next() hands out the point the accessor stands on and steps forward, so `a` opens the
    // segment and `b` closes it. The order of these two calls matters.
    auto* a = static_cast<MParamEvent*>(accessor->next());
    auto* b = static_cast<MParamEvent*>(accessor->current());
    if (!a)
        return initialValue_;
    if (!b)
        return a->getValue();
    // With a at time 2 and value 0.2, b at time 4 and value 0.6, time 3 gives 0.2 + 1 * 0.4 / 2 =
    // 0.4.
    const double d = b->getStart() - a->getStart();
    // Two points at one time form a jump with d = 0; the test keeps that out of the division.
    if (!(d > 0.0))
        return a->getValue();
    const float difference = b->getValue() - a->getValue();
    return float(double(a->getValue()) + (time - a->getStart()) * double(difference) / d);
}

int32_t MAutomationTrackEvent::getCurveKind() const
{
    // On/off wins when both type flags are set. reduce relies on this choice to pick its method.
    if (tag_ < 0)
        return kCurveLines;
    if (getTrackFlags() & kOnOff)
        return kCurveSteps;
    if (getTrackFlags() & kType4)
        return kCurveType4;
    return kCurveLines;
}

void MAutomationTrackEvent::setLaneShown(bool shown)
{
    setTrackFlags(shown ? (getTrackFlags() | kLaneShown) : (getTrackFlags() & ~kLaneShown));
}

MAutomationTrack* MAutomationTrackEvent::getAutomationTrack() const { return dynamic_cast<MAutomationTrack*>(getTrack()); }

MAutomationNode* MAutomationTrackEvent::getAutomationNode() const { return dynamic_cast<MAutomationNode*>(getParentNode()); }

PDeviceNode* MAutomationTrackEvent::getDevice() const
{
    MTrack* track = getTrack();
    return track ? track->getDevice() : nullptr;
}

void MAutomationTrackEvent::setChaseEvent(PParamEvent* event)
{
    if (event == chaseEvent_)
        return;
    // The new event is retained before the old one is released, so that letting go of the old one
    // cannot take the new one with it.
    if (event)
        event->retain();
    if (chaseEvent_)
        chaseEvent_->release();
    chaseEvent_ = event;
}

MEventOperations* MAutomationTrackEvent::getOperations() const { return &MAutomationOperations::instance(); }

// --- Reduction -------------------------------------------------------------------------------

namespace {

// Atomic so that it can be read and set from different threads. Relaxed order is enough, as no
// other data is published through it.
std::atomic<double> gReductionLevel{MAutomationTrackEvent::kDefaultReductionLevel};

// Two points at one time; one value at that time; a flat segment.
constexpr double kSameTime = 1e-9;
constexpr double kSameValue = 1e-5;
constexpr double kFlat = 0.001;
// The windows grow in steps of this many points.
constexpr size_t kWindowStep = 100;

std::vector<MParamEvent*> pointsOf(MDataNode* list)
{
    // The pointers are borrowed from the list and not retained, so the list must not change while
    // the result is in use. Events of other classes are left out.
    std::vector<MParamEvent*> points;
    MAccessor* accessor = list->createAccessor(MAccessor::kRead);
    if (!accessor)
        return points;
    points.reserve(size_t(list->getEventCount()));
    accessor->first();
    while (MEvent* event = accessor->next())
        if (auto* point = dynamic_cast<MParamEvent*>(event))
            points.push_back(point);
    accessor->release();
    return points;
}

// Whether the window's newest point closes it. Its ends within kSameTime of each other
// (three or more points of one jump) make a corner: no line runs through them.
bool closesWindow(const std::vector<MAutomationTrackEvent::ReductionPoint>& points,
                  const std::vector<uint32_t>& window, double level)
{
    // Needs at least three points, since b is the third from the end; with exactly three, b and f
    // are the same point.
    const size_t n = window.size();
    const auto& f = points[window.front()];
    const auto& l = points[window.back()];
    const auto& b = points[window[n - 3]];
    const auto& c = points[window[n - 2]];
    // A point given twice says nothing about a corner, so the window keeps growing.
    if (std::fabs(b.time - c.time) <= kSameTime && std::fabs(double(b.value) - c.value) <= kSameValue)
        return false;
    // A flat stretch meeting a slope is a corner at c. Values 0.5, 0.5, 0.8 close the window, so
    // the middle point survives and the ramp does not start too early.
    const bool flatBefore = std::fabs(double(b.value) - c.value) <= kFlat;
    const bool flatAfter = std::fabs(double(c.value) - l.value) <= kFlat;
    if (flatBefore != flatAfter)
        return true;
    if (std::fabs(l.time - f.time) <= kSameTime)
        return true;
    // Points (0, 0), (1, 0.6), (2, 1) give slope 0.5 and a deviation of 0.1 in the middle, which
    // closes the window at the default level 0.04; with 0.5 in the middle the deviation is 0 and
    // it stays open.
    const double slope = (double(l.value) - f.value) / (l.time - f.time);
    const double intercept = f.value - slope * f.time;
    double sum = 0.0;
    // Deviations are added with their signs, so points above and below the line offset each other;
    // the total is what gets compared.
    for (size_t j = 1; j + 1 < n; ++j)
        sum += points[window[j]].value - (slope * points[window[j]].time + intercept);
    return std::fabs(sum) > level;
}

} // namespace

// Lines: windows over the points that grow while the points between their ends lie close
// enough to the straight line through the ends, then give up their inner points; passes
// repeat until one removes nothing. A pass walks the same points as the one before up to
// that one's first removal, so a later pass need not start at the list's start: it starts
// at the front of the window that was open just before the first window that removed
// something, since from a window's front an empty window sees exactly what a walk from
// the start would see.
int32_t MAutomationTrackEvent::reduceLinePoints(const std::vector<ReductionPoint>& points, double level,
                                                std::vector<size_t>& dropped)
{
    // Points must come in time order. Five points on one rising line lose indices 1, 2 and 3 in
    // the first pass, and the second pass finds nothing, so the answer is 2. An empty list answers
    // 1.
    dropped.clear();
    // The points not removed yet, in order.
    std::vector<uint32_t> alive(points.size());
    for (size_t i = 0; i < alive.size(); ++i)
        alive[i] = uint32_t(i);
    std::vector<uint8_t> removed(points.size(), 0);
    std::vector<uint32_t> window;
    // Only a starting capacity; a window may hold more points than this.
    window.reserve(kWindowStep);
    // The fronts of the windows so far, as positions in `alive`; the last is where the
    // next pass starts. Those before it stay valid: nothing before it is removed.
    std::vector<size_t> fronts{0};
    int32_t passes = 0;
    for (;;) {
        ++passes;
        window.clear();
        const size_t start = fronts.back();
        size_t restart = SIZE_MAX;
        for (size_t i = start; i < alive.size(); ++i) {
            window.push_back(alive[i]);
            const size_t n = window.size();
            if (n < 3)
                continue;
            const bool corner = closesWindow(points, window, level);
            const bool last = i + 1 == alive.size();
            if (!corner && !last)
                continue;
            // With five points in the window, a corner keeps the first and the last two and drops
            // two. At the end of the list without a corner only both ends stay and three go. With
            // kept at 1 nothing lies between.
            const size_t kept = last && !corner ? n - 1 : n - 2;
            if (kept > 1 && restart == SIZE_MAX)
                restart = fronts.size() >= 2 ? fronts.size() - 2 : 0;
            for (size_t j = 1; kept > 1 && j < kept; ++j) {
                removed[window[j]] = 1;
                dropped.push_back(window[j]);
            }
            // The corner point and the newest one open the next window. The corner sits at
            // position i - 1 in `alive`, which is the front recorded next.
            window.erase(window.begin(), window.end() - 2);
            fronts.push_back(i - 1);
        }
        // Each repeated pass has removed at least one point, so the loop must come to an end.
        if (restart == SIZE_MAX)
            return passes;
        fronts.resize(restart + 1);
        // Nothing before the restart went: only the rest is compacted.
        size_t out = fronts.back();
        // Compacts in place: `out` never runs ahead of `i`, so no entry is overwritten before it
        // is read.
        for (size_t i = out; i < alive.size(); ++i)
            if (!removed[alive[i]])
                alive[out++] = alive[i];
        alive.resize(out);
    }
}

namespace {

// Steps: of equal values in a row after a change every second one goes, and of two
// points at one time the later one stays.
void reduceSteps(const std::vector<MParamEvent*>& points, std::vector<size_t>& dropped)
{
    if (points.empty())
        return;
    // Anchor 0 is exempt from the same-time rule, and a run drops index 2 at the earliest, so the
    // first point stays.
    size_t anchor = 0;
    int32_t run = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const MParamEvent* p = points[i];
        if (anchor != 0 && std::fabs(p->getStart() - points[anchor]->getStart()) <= kSameTime) {
            dropped.push_back(anchor);
            anchor = i;
            run = 0;
        } else if (p->getValue() == points[anchor]->getValue()) {
            // For values 0, 1, 1, 1, 1, 1 the indices 2 and 4 go, leaving 0, 1, 3 and 5. The
            // newest point of a run is kept until a later one follows.
            if (++run > 1) {
                dropped.push_back(i - 1);
                run = 0;
            }
        } else {
            anchor = i;
            run = 0;
        }
    }
}

void registerReductionPreference()
{
    // Without a manager no preference appears, and the level stays adjustable through
    // setReductionLevel only.
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    UTranslator& translator = UTranslator::instance();
    auto* preference = new GPreferenceValue(2, translator.translate("Automation Reduction Level"),
                                            &MAutomationTrackEvent::reductionPreference,
                                            MAutomationTrackEvent::kReductionTag,
                                            new UIntValue(0, MAutomationTrackEvent::kReductionMaximum));
    preference->setKey("Automation", "Reduction Level");
    const char* folder[] = {translator.translate("Editing"), nullptr};
    manager->addPreference(preference, folder, nullptr);
}

} // namespace

double MAutomationTrackEvent::getReductionLevel() { return gReductionLevel.load(std::memory_order_relaxed); }

void MAutomationTrackEvent::setReductionLevel(double level) { gReductionLevel.store(level, std::memory_order_relaxed); }

void MAutomationTrackEvent::reductionPreference(UValue* value, int32_t direction)
{
    if (!value || value->getTag() != kReductionTag)
        return;
    // The default level 0.04 shows as 400, and the maximum setting 500 stands for 0.05. Reading
    // cuts off anything finer than 1/10000.
    if (direction == 0)
        value->setValue(int32_t(10000.0 * getReductionLevel()));
    else
        setReductionLevel(value->getValue() / 10000.0);
}

bool MAutomationTrackEvent::reduce(MMacroCommand* macro)
{
    MDataNode* list = getNode();
    if (tag_ < 0 || !list)
        return false;
    const std::vector<MParamEvent*> points = pointsOf(list);
    std::vector<size_t> dropped;
    // Both kCurveLines and kCurveType4 are thinned as lines.
    if (getCurveKind() == kCurveSteps) {
        reduceSteps(points, dropped);
    } else {
        std::vector<ReductionPoint> values;
        values.reserve(points.size());
        for (const MParamEvent* point : points)
            values.push_back({point->getStart(), point->getValue()});
        reduceLinePoints(values, getReductionLevel(), dropped);
    }
    const bool any = !dropped.empty();
    if (!any)
        return false;
    // One command for the whole batch, in list order, so that its undo puts each point
    // back where it was.
    std::sort(dropped.begin(), dropped.end());
    // The line passes can report an early index after a later one, which is why the indices are
    // sorted before they become events.
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    std::vector<MEvent*> events;
    events.reserve(dropped.size());
    for (size_t index : dropped)
        events.push_back(points[index]);
    // A macro from the caller stays the caller's; one made here is performed and released below.
    MMacroCommand* collector = macro ? macro : new MMacroCommand;
    collector->addCommand(new MRemoveEventsCommand(list, std::move(events)));
    if (!macro) {
        if (any)
            collector->perform(UTranslator::instance().translate("Reduce Automation"), getRoot());
        collector->release();
    }
    return any;
}

void registerAutomationTrackEventClasses()
{
    // The static object registers the preference hook once, however often this function is called.
    // The class is registered with the stored version, which read later compares against.
    static FInitializer preference([] { return registerReductionPreference(), true; }, "MAutomationTrackEvent", nullptr, FHookScope::kProgram);
    registerClass<MAutomationTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MAutomationTrackEvent>,
                                         MAutomationTrackEvent::kStoredVersion);
}

} // namespace lumetra
