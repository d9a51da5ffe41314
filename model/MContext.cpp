/*
 * Resolves a chain of events and nodes below the root into one time frame, and converts positions,
 * lengths and offsets between that frame, an event's own domain and global seconds. setPath fixes
 * the frame, whose origin is the content start of the context's event or, at the top, the root's
 * start. Event starts count in the context's domain, lengths and offsets in that of the event's
 * own node. Edit contexts add a retained parent and a registry of live instances, and update
 * recomputes their frame after root or tempo changes.
 */
#include "model/MContext.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "transport/TTempoMap.h"

#include <algorithm>

namespace lumetra {

namespace {

double toSeconds(const TTimeDomain& domain, double value) { return domain.convertValue(value, gSecondsDomain); }
double fromSeconds(const TTimeDomain& domain, double seconds) { return gSecondsDomain.convertValue(seconds, domain); }

// The vector is allocated once and never deleted, so an edit context destroyed during static
// destruction can still take itself out. It holds plain pointers in order of construction and
// keeps no context alive.
std::vector<MEditContext*>& registry()
{
    static auto* live = new std::vector<MEditContext*>;
    return *live;
}

} // namespace

MContext::MContext(MRoot* root) : root_(root)
{
    setPath(nullptr, root, nullptr);
    if (event_)
        event_->retain();
}

MContext::MContext(MRoot* root, MDataNode* node) : root_(root)
{
    setPath(nullptr, root, node);
    if (event_)
        event_->retain();
}

MContext::MContext(const MContext& other)
    : FShared(other), root_(other.root_), event_(other.event_), node_(other.node_), trackEvent_(other.trackEvent_),
      trackNode_(other.trackNode_), partEvent_(other.partEvent_), domain_(other.domain_), origin_(other.origin_),
      end_(other.end_), delay_(other.delay_), convertsTicks_(other.convertsTicks_)
{
    if (event_)
        event_->retain();
}

// Steps one level down from source. Track and part are inherited, and setPath replaces them only
// when the event is itself one. Source is read during construction and not kept, so a temporary
// will do.
MContext::MContext(const MContext& source, MEvent* event)
    : root_(source.root_), trackEvent_(source.trackEvent_), trackNode_(source.trackNode_),
      partEvent_(source.partEvent_), domain_(source.domain_), origin_(source.origin_), end_(source.end_),
      delay_(source.delay_), convertsTicks_(source.convertsTicks_)
{
    setPath(&source, event, nullptr);
    if (event_)
        event_->retain();
}

MContext::~MContext()
{
    if (event_)
        event_->release();
}

// Climbs from the node to its first user event and on through that event's parent node until the
// root is reached, then builds the contexts on the way back down. Returns null if a level has no
// node or no user event; otherwise the caller owns one reference.
MContext* MContext::createForNode(MDataNode* node)
{
    MEvent* user = node ? node->getFirstUserEvent() : nullptr;
    if (!user)
        return nullptr;
    MRoot* root = node->getRoot();
    if (root && static_cast<MEvent*>(root) == user) {
        MContext onRoot(root);
        return new MContext(onRoot, user);
    }
    MContext* above = createForNode(user->getParentNode());
    if (!above)
        return nullptr;
    auto* context = new MContext(*above, user);
    above->release();
    return context;
}

void MContext::setGlobalTime(TTime& time, double seconds) const { time = TTime(domain_, fromSeconds(domain_, seconds)); }

void MContext::setOrigin(const TTime& time) { origin_.setTime(time); }
void MContext::setEnd(const TTime& time) { end_.setTime(time); }

void MContext::setDomain(const TTimeDomain& domain)
{
    if (domain.isSameDomain(domain_))
        return;
    origin_.setDomain(domain);
    end_.setDomain(domain);
    domain_ = domain;
}

// Leaves reference counts alone: the constructors retain the event afterwards, and the later calls
// here pass the event already held. Without an event, event_ is kept and origin and end are not
// recomputed.
bool MContext::setPath(const MContext* source, MEvent* event, MDataNode* node)
{
    if (event)
        event_ = event;
    node_ = node ? node : (event ? event->getNode() : nullptr);
    // The domain has to switch before origin and end are computed, because setGlobalTime writes
    // them in domain_. A context built on the root alone, with neither source nor node, keeps its
    // domain.
    if ((source || node) && node_ && !node_->getDomain().isSameDomain(domain_)) {
        const TTimeDomain& domain = node_->getDomain();
        origin_.setDomain(domain);
        end_.setDomain(domain);
        delay_.setDomain(domain);
        domain_ = domain;
    }
    if (event) {
        if (event->isTrackEvent()) {
            trackEvent_ = event;
            trackNode_ = event->getNode();
        } else if (event->isPartEvent()) {
            partEvent_ = event;
        }
        if (source) {
            // The source converts because the event's start is a position in the source's frame.
            // With everything in seconds, a source origin of 10, start 4 and offset 1 give origin
            // 13; a local 2 in this context is then global 15.
            setGlobalTime(origin_, source->eventContentStartToGlobal(event));
            setGlobalTime(end_, source->eventEndToGlobal(event));
        } else if (root_) {
            setGlobalTime(origin_, root_->getStart());
            setGlobalTime(end_, root_->getStart() + root_->getLength());
        }
    }
    return true;
}

// --- Conversions ------------------------------------------------------------------------------

double MContext::localToGlobal(double x) const { return toSeconds(domain_, x + origin_.getValue()); }
double MContext::globalToLocal(double g) const { return fromSeconds(domain_, g) - origin_.getValue(); }

void MContext::localToTime(double x, TTime& time) const
{
    time.setValue(domain_.convertValue(x + origin_.getValue(), time.getDomain()));
}

void MContext::localToGlobalTime(const TTime& in, TTime& out) const
{
    const double value = in.getValue() + origin_.convertInto(in.getDomain());
    out.setValue(in.getDomain().convertValue(value, out.getDomain()));
}

void MContext::globalToLocalTime(const TTime& in, TTime& out) const
{
    out.setValue(in.convertInto(out.getDomain()) - origin_.convertInto(out.getDomain()));
}

void MContext::convertLocal(const TTime& in, TTime& out) const
{
    // Musical units vary in length with the tempo, so a local position is made absolute,
    // converted, and made local again. Between two linear domains the origin would cancel out, so
    // the value is converted directly.
    if (in.getDomain().isMusical() || out.getDomain().isMusical()) {
        const double value = in.getValue() + origin_.convertInto(in.getDomain());
        out.setValue(in.getDomain().convertValue(value, out.getDomain()) - origin_.convertInto(out.getDomain()));
        return;
    }
    out.setValue(in.convertInto(out.getDomain()));
}

double MContext::secondsToPPQ(double seconds) const
{
    return root_ ? root_->getTempoMap()->secondsToTicks(seconds) : 0.0;
}

double MContext::ppqToSeconds(double ticks) const { return root_ ? root_->getTempoMap()->ticksToSeconds(ticks) : 0.0; }

const TTimeDomain& MContext::eventDomain(const MEvent* e) const
{
    MDataNode* node = e->getNode();
    return node ? node->getDomain() : domain_;
}

double MContext::eventStartToGlobal(const MEvent* e) const { return localToGlobal(e->getStart()); }
void MContext::setEventStartFromGlobal(MEvent* e, double g) const { e->setStart(globalToLocal(g)); }

// A duration in a musical domain depends on where it lies, so it is laid from the
// event's global start; linear domains convert by their periods.
double MContext::durationToGlobal(const MEvent* e, double v) const
{
    const TTimeDomain& d = eventDomain(e);
    if (v == 0.0 || d.getId() == kDomainSeconds)
        return v;
    if (d.isMusical()) {
        const double gs = eventStartToGlobal(e);
        // For an event at 8 s where one unit lasts 0.5 s, adding v = 4 units reaches 10 s, and the
        // result is 2 s; at 1 s a unit it would be 4 s.
        return toSeconds(d, fromSeconds(d, gs) + v) - gs;
    }
    return toSeconds(d, v);
}

double MContext::durationFromGlobal(const MEvent* e, double v) const
{
    const TTimeDomain& d = eventDomain(e);
    if (v == 0.0 || d.getId() == kDomainSeconds)
        return v;
    if (d.isMusical()) {
        const double gs = eventStartToGlobal(e);
        // Measured from the event's present start, so a caller that moves the event has to set the
        // start before the length.
        return fromSeconds(d, gs + v) - fromSeconds(d, gs);
    }
    return fromSeconds(d, v);
}

double MContext::durationToLocal(const MEvent* e, double v) const
{
    const TTimeDomain& d = eventDomain(e);
    if (v == 0.0 || d.isSameDomain(domain_))
        return v;
    if (d.isMusical() || domain_.isMusical()) {
        const double gs = eventStartToGlobal(e);
        const double end = toSeconds(d, fromSeconds(d, gs) + v);
        return fromSeconds(domain_, end) - fromSeconds(domain_, gs);
    }
    return d.convertValue(v, domain_);
}

double MContext::eventLengthToGlobal(const MEvent* e) const { return durationToGlobal(e, e->getLength()); }
double MContext::eventLengthLocal(const MEvent* e) const { return durationToLocal(e, e->getLength()); }
void MContext::setEventLengthFromGlobal(MEvent* e, double v) const { e->setLength(durationFromGlobal(e, v)); }
double MContext::eventEndToGlobal(const MEvent* e) const { return eventStartToGlobal(e) + eventLengthToGlobal(e); }

void MContext::setEventEndFromGlobal(MEvent* e, double g) const
{
    e->setLength(durationFromGlobal(e, g - eventStartToGlobal(e)));
}

double MContext::eventEndLocal(const MEvent* e) const
{
    if (eventDomain(e).isSameDomain(domain_))
        return e->getStart() + e->getLength();
    return globalToLocal(eventEndToGlobal(e));
}

// The offset lies before the start, so a musical offset is measured backwards from it.
double MContext::eventOffsetToGlobal(const MEvent* e) const
{
    const TTimeDomain& d = eventDomain(e);
    const double o = e->getOffset();
    if (o == 0.0 || d.getId() == kDomainSeconds)
        return o;
    if (d.isMusical()) {
        const double gs = eventStartToGlobal(e);
        return gs - toSeconds(d, fromSeconds(d, gs) - o);
    }
    return toSeconds(d, o);
}

// Inverse of eventOffsetToGlobal: a musical offset is again measured back from the event's present
// start, so the start must be final first.
double MContext::globalToEventOffset(const MEvent* e, double v) const
{
    const TTimeDomain& d = eventDomain(e);
    if (v == 0.0 || d.getId() == kDomainSeconds)
        return v;
    if (d.isMusical()) {
        const double gs = eventStartToGlobal(e);
        return fromSeconds(d, gs) - fromSeconds(d, gs - v);
    }
    return fromSeconds(d, v);
}

void MContext::setEventOffsetFromGlobal(MEvent* e, double v) const { e->setOffset(globalToEventOffset(e, v)); }

double MContext::eventContentStartToGlobal(const MEvent* e) const
{
    return eventStartToGlobal(e) - eventOffsetToGlobal(e);
}

double MContext::eventPositionToGlobal(const MEvent* e, double p) const
{
    const TTimeDomain& d = eventDomain(e);
    if (d.isSameDomain(domain_))
        return toSeconds(domain_, e->getStart() + p + origin_.getValue());
    return toSeconds(d, p + fromSeconds(d, eventStartToGlobal(e)));
}

double MContext::globalToEventPosition(const MEvent* e, double g) const
{
    const TTimeDomain& d = eventDomain(e);
    return fromSeconds(d, g) - fromSeconds(d, eventStartToGlobal(e));
}

double MContext::eventPositionFromEndToGlobal(const MEvent* e, double p) const
{
    const TTimeDomain& d = eventDomain(e);
    if (d.isSameDomain(domain_))
        return toSeconds(domain_, e->getStart() + e->getLength() - p + origin_.getValue());
    return toSeconds(d, fromSeconds(d, eventEndToGlobal(e)) - p);
}

double MContext::globalToEventPositionFromEnd(const MEvent* e, double g) const
{
    const TTimeDomain& d = eventDomain(e);
    return fromSeconds(d, eventEndToGlobal(e)) - fromSeconds(d, g);
}

// p counts from content zero, not from the start: in seconds, start 4, offset 1, p 3 and origin 10
// give 16, and globalToContentPosition turns 16 back into 3.
double MContext::contentPositionToGlobal(const MEvent* e, double p) const
{
    const TTimeDomain& d = eventDomain(e);
    if (d.isSameDomain(domain_))
        return toSeconds(domain_, e->getStart() - e->getOffset() + p + origin_.getValue());
    return toSeconds(d, p + fromSeconds(d, eventContentStartToGlobal(e)));
}

double MContext::globalToContentPosition(const MEvent* e, double g) const
{
    const TTimeDomain& d = eventDomain(e);
    if (d.isSameDomain(domain_))
        return globalToLocal(g) - (e->getStart() - e->getOffset());
    return fromSeconds(d, g) - fromSeconds(d, eventContentStartToGlobal(e));
}

// --- Edits ------------------------------------------------------------------------------------

void MContext::moveEventStartKeepEnd(MEvent* e, double g) const
{
    // End and content zero are taken first because both derive from the start about to change. The
    // start is then written before length and offset, whose musical conversions are laid from it.
    // In seconds with origin 0, start 4, length 6 and offset 1 moved to 5 give length 5 and offset
    // 2: the end stays 10, content zero 3.
    const double end = eventEndToGlobal(e);
    const double contentZero = eventContentStartToGlobal(e);
    setEventStartFromGlobal(e, g);
    setEventLengthFromGlobal(e, end - g);
    setEventOffsetFromGlobal(e, g - contentZero);
}

// v is a distance in seconds: a positive one moves the start later, comes off the length and is
// added to the offset, so end and content stay in place.
void MContext::resizeEventStart(MEvent* e, double v) const
{
    const double gs = eventStartToGlobal(e);
    const double length = eventLengthToGlobal(e);
    const double offset = eventOffsetToGlobal(e);
    setEventStartFromGlobal(e, gs + v);
    setEventLengthFromGlobal(e, length - v);
    setEventOffsetFromGlobal(e, offset + v);
}

void MContext::resizeEventStartLocal(MEvent* e, double x) const
{
    // x is a distance in the context's domain. In a musical domain its length in seconds depends
    // on where it lies, so it is measured from the event's start.
    resizeEventStart(e, localToGlobal(e->getStart() + x) - localToGlobal(e->getStart()));
}

void MContext::shortenEvent(MEvent* e, double v) const
{
    // Shortening by more than the length stops at 0: 2 s less 3 s gives 0.
    setEventLengthFromGlobal(e, std::max(0.0, eventLengthToGlobal(e) - v));
}

bool MContext::eventsOverlap(const MEvent* a, const MEvent* b, double minimum) const
{
    const double aStart = eventStartToGlobal(a), aEnd = eventEndToGlobal(a);
    const double bStart = eventStartToGlobal(b), bEnd = eventEndToGlobal(b);
    // Stays at -1 for events that lie apart; events that just touch, such as 0 to 4 and 4 to 8,
    // give 0. So a minimum of 0 accepts touching, and one above 0 asks for shared time.
    double overlap = -1.0;
    if (aEnd >= bStart && aStart <= bEnd)
        overlap = aStart >= bStart ? bEnd - aStart : aEnd - bStart;
    return overlap >= minimum;
}

void MContext::markEventChanged(const MEvent* e, bool setFlag) const
{
    if (node_)
        node_->extendChangedRange(e->getStart(), eventEndLocal(e), setFlag);
}

// --- Event operations ---------------------------------------------------------------------------

MEventOperations* MContext::getEventOperations() const { return event_ ? event_->getOperations() : nullptr; }

void MContext::setEditorActive(bool active, bool closing) const
{
    if (auto* track = dynamic_cast<MTrackEvent*>(trackEvent_))
        track->editorActivated(active, closing);
}

bool MContext::hasEventOperation(int32_t code) const
{
    MEventOperations* ops = getEventOperations();
    return ops && ops->hasOperation(code);
}

// The operations belong to the context's own event, not to the event being moved; without them the
// move is refused.
bool MContext::moveEventTo(MEvent* event, double global) const
{
    MEventOperations* ops = getEventOperations();
    return ops && ops->moveEventTo(*this, event, global);
}

CmObject* MContext::createEventManipulator(CmObject* argument) const
{
    MEventOperations* ops = getEventOperations();
    return ops ? ops->createManipulator(const_cast<MContext*>(this), argument) : nullptr;
}

bool MContext::callEventOperation(const CmContainer& source, CmContainer& target, int32_t mode) const
{
    MEventOperations* ops = getEventOperations();
    return ops && ops->copyEvents(root_, source, target, mode);
}

// --- Edit contexts ------------------------------------------------------------------------------

void MEditContext::enter() { registry().push_back(this); }

MEditContext::MEditContext(MRoot* root) : MContext(root) { enter(); }

// Source must not be null: it is copied from and retained, since update and refresh later read the
// parent's frame again.
MEditContext::MEditContext(MEditContext* source, MEvent* event) : MContext(*source, event), parent_(source)
{
    parent_->retain();
    lastOffset_ = event ? event->getOffset() : 0.0;
    enter();
}

MEditContext::MEditContext(MRoot* root, MDataNode* node) : MContext(root, node)
{
    lastOffset_ = getEvent() ? getEvent()->getOffset() : 0.0;
    enter();
}

MEditContext::MEditContext(const MEditContext& other) : MContext(other), options_(other.options_), parent_(other.parent_)
{
    if (parent_)
        parent_->retain();
    lastOffset_ = getEvent() ? getEvent()->getOffset() : 0.0;
    enter();
}

MEditContext::~MEditContext()
{
    if (parent_)
        parent_->release();
    auto& live = registry();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<MEditContext*>& MEditContext::liveContexts() { return registry(); }

MEditContext* MEditContext::findForNode(const MDataNode* node)
{
    for (MEditContext* context : registry())
        if (context->getNode() == node)
            return context;
    return nullptr;
}

// Appends in construction order. The answer covers the whole list, so entries the caller passed in
// count as well.
bool MEditContext::collectForEvent(const MEvent* event, std::vector<MEditContext*>& list)
{
    for (MEditContext* context : registry())
        if (context->getEvent() == event)
            list.push_back(context);
    return !list.empty();
}

// Starts with the given context and goes up through its parents, because a change in one of them
// can shift the frames below. Null gives false.
bool MEditContext::isAnyNodeModified(const MEditContext* context)
{
    for (; context; context = context->parent_)
        if (context->getNode() && context->getNode()->isModified())
            return true;
    return false;
}

void MEditContext::refresh()
{
    setPath(parent_, getEvent(), getNode());
    lastOffset_ = getEvent() ? getEvent()->getOffset() : 0.0;
}

void MEditContext::update(CmObject* sender, int32_t)
{
    MRoot* root = getRoot();
    MEvent* event = getEvent();
    if (!root || !event)
        return;
    const bool fromRoot = sender == static_cast<CmObject*>(static_cast<MEvent*>(root));
    // The test of sender keeps a null sender from matching a root that has no tempo track.
    const bool fromTempo = sender && sender == static_cast<CmObject*>(static_cast<MEvent*>(root->getTempoTrack()));

    // The event moved to another container: follow it to an edit context of the new one.
    MDataNode* container = event->getParentNode();
    if (fromRoot && parent_ && parent_->getNode() &&
        (parent_->getNode()->getChangeFlags() & MDataNode::kChangedEvents) && container) {
        // As long as the parent's event is a user of the node that holds this event, the parent is
        // still the right one.
        const auto& users = container->getUserEvents();
        if (std::find(users.begin(), users.end(), parent_->getEvent()) == users.end()) {
            std::vector<MEditContext*> candidates;
            for (MEvent* user : users)
                collectForEvent(user, candidates);
            // With no live edit context on the new container the old parent stays, and the
            // recompute test below still runs.
            if (!candidates.empty()) {
                MEditContext* next = candidates.front();
                // Retained before the old parent is released, because that release may drop the
                // last reference that keeps next alive.
                next->retain();
                parent_->release();
                parent_ = next;
                setPath(parent_, event, getNode());
                changed(1);
                return;
            }
        }
    }

    // A tempo change recomputes in any case, as it shifts musical positions against seconds. A
    // root change does so only for a context without parent, for a node whose domain no longer
    // matches, or when a node above was modified.
    const bool recompute = fromTempo || (fromRoot && (!parent_ || (getNode() && !getNode()->getDomain().isSameDomain(getDomain())) ||
                                                      isAnyNodeModified(parent_)));
    const double offset = event->getOffset();
    if (recompute) {
        const double oldOrigin = getOrigin().getValue();
        const double oldEnd = getEnd().getValue();
        setPath(parent_, event, getNode());
        // After a tempo change the end can keep its value in musical units and still fall at
        // another second, so it counts as moved.
        const bool endMoved = getEnd().getValue() != oldEnd || fromTempo;
        if (getOrigin().getValue() != oldOrigin || offset != lastOffset_ ||
            (!(options_ & kIgnoreEndChanges) && endMoved))
            changed(1);
        lastOffset_ = offset;
        return;
    }
    if (offset != lastOffset_) {
        changed(1);
        lastOffset_ = offset;
    }
}

void registerContextClasses()
{
    // MEditContext is registered under MContext's record, mirroring the inheritance.
    registerClass<MContext>(FShared::classRecord(), &createDefaultInstance<MContext>);
    registerClass<MEditContext>(MContext::classRecord(), &createDefaultInstance<MEditContext>);
}

} // namespace lumetra
