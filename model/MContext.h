#pragma once
// The frame that makes local event positions global. A context is built down the tree,
// from the root through track events to a part: it knows the event it frames, that
// event's node (whose children it converts), the node's domain, and where the content
// begins and the event ends in global seconds. Edit contexts are the registered frames
// of the parts and tracks that editors hold; they follow their event when it moves.

#include "foundation/object/FShared.h"
#include "transport/TTime.h"

#include <vector>

namespace lumetra {

class CmContainer;
class MDataNode;
class MEvent;
class MEventOperations;
class MRoot;

class MContext : public FShared {
    LUMETRA_DECLARE_CLASS(MContext, FShared)
public:
    // The root's frame: the event is the root, the node the root's, the domain Seconds;
    // with an explicit node the domain becomes that node's.
    explicit MContext(MRoot* root = nullptr);
    MContext(MRoot* root, MDataNode* node);
    // A plain copy; the event is retained once more.
    MContext(const MContext& other);
    // The child frame of `event`, an event inside the source's node.
    MContext(const MContext& source, MEvent* event);
    ~MContext() override;
    MContext& operator=(const MContext&) = delete;

    CmObject* clone() const override { return new MContext(*this); }

    // The context whose node is `node`, built down the chain of first user events; none
    // when the chain does not reach a root. The caller holds the one reference.
    static MContext* createForNode(MDataNode* node);

    virtual void setOrigin(const TTime& time);
    virtual const TTime& getOrigin() const { return origin_; }
    virtual void setEnd(const TTime& time);
    virtual const TTime& getEnd() const { return end_; }
    // Origin and end keep their instants; the delay is not converted.
    virtual void setDomain(const TTimeDomain& domain);
    virtual const TTimeDomain& getDomain() const { return domain_; }
    virtual bool setPath(const MContext* source, MEvent* event, MDataNode* node);

    MRoot* getRoot() const { return root_; }
    MEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }
    MEvent* getTrackEvent() const { return trackEvent_; }
    MDataNode* getTrackNode() const { return trackNode_; }
    MEvent* getPartEvent() const { return partEvent_; }
    const TTime& getDelay() const { return delay_; }
    // The playback offset players add to the times they produce.
    void setDelay(const TTime& delay) { delay_ = delay; }
    // Clear: the context's local positions are musical ticks as they stand, and score
    // positions pass through unconverted. Child frames inherit it.
    bool convertsTicks() const { return convertsTicks_; }
    void setConvertsTicks(bool on) { convertsTicks_ = on; }

    // Conversions; e is a child event of the context's node, gs its global start.
    double localToGlobal(double x) const;
    double globalToLocal(double g) const;
    void localToTime(double x, TTime& time) const;
    void localToGlobalTime(const TTime& in, TTime& out) const;
    void globalToLocalTime(const TTime& in, TTime& out) const;
    void convertLocal(const TTime& in, TTime& out) const;
    double addOrigin(double x) const { return x + origin_.getValue(); }
    double subtractOrigin(double x) const { return x - origin_.getValue(); }
    double secondsToPPQ(double seconds) const;
    double ppqToSeconds(double ticks) const;
    const TTimeDomain& eventDomain(const MEvent* e) const;
    double eventStartToGlobal(const MEvent* e) const;
    void setEventStartFromGlobal(MEvent* e, double g) const;
    double globalToLocalAt(const MEvent*, double g) const { return globalToLocal(g); }
    double durationToGlobal(const MEvent* e, double v) const;
    double durationFromGlobal(const MEvent* e, double v) const;
    double durationToLocal(const MEvent* e, double v) const;
    double eventLengthToGlobal(const MEvent* e) const;
    double eventLengthLocal(const MEvent* e) const;
    double globalToEventDuration(const MEvent* e, double v) const { return durationFromGlobal(e, v); }
    void setEventLengthFromGlobal(MEvent* e, double v) const;
    double eventEndToGlobal(const MEvent* e) const;
    void setEventEndFromGlobal(MEvent* e, double g) const;
    double eventEndLocal(const MEvent* e) const;
    double eventOffsetToGlobal(const MEvent* e) const;
    double globalToEventOffset(const MEvent* e, double v) const;
    void setEventOffsetFromGlobal(MEvent* e, double v) const;
    double eventContentStartToGlobal(const MEvent* e) const;
    double eventPositionToGlobal(const MEvent* e, double p) const;
    double globalToEventPosition(const MEvent* e, double g) const;
    double eventPositionFromEndToGlobal(const MEvent* e, double p) const;
    double globalToEventPositionFromEnd(const MEvent* e, double g) const;
    double contentPositionToGlobal(const MEvent* e, double p) const;
    double globalToContentPosition(const MEvent* e, double g) const;

    // Edits.
    void moveEventStartKeepEnd(MEvent* e, double g) const;
    void resizeEventStart(MEvent* e, double v) const;
    void resizeEventStartLocal(MEvent* e, double x) const;
    void shortenEvent(MEvent* e, double v) const;
    // The global overlap of two events (0 when they only touch, -1.0 when apart) is at
    // least the minimum.
    bool eventsOverlap(const MEvent* a, const MEvent* b, double minimum) const;
    void markEventChanged(const MEvent* e, bool setFlag) const;

    // The context event's operations; none or false without an event.
    MEventOperations* getEventOperations() const;
    // An editor of this context became active or inactive, or closes: its track hears of it.
    void setEditorActive(bool active, bool closing) const;
    bool hasEventOperation(int32_t code) const;
    bool moveEventTo(MEvent* event, double global) const;
    CmObject* createEventManipulator(CmObject* argument) const;
    bool callEventOperation(const CmContainer& source, CmContainer& target, int32_t mode) const;

protected:
    void setGlobalTime(TTime& time, double seconds) const;

private:
    MRoot* root_ = nullptr;
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    MEvent* trackEvent_ = nullptr;
    MDataNode* trackNode_ = nullptr;
    MEvent* partEvent_ = nullptr;
    TTimeDomain domain_;
    TTime origin_;
    TTime end_;
    TTime delay_;
    bool convertsTicks_ = true;
};

class MEditContext : public MContext {
    LUMETRA_DECLARE_CLASS(MEditContext, MContext)
public:
    enum : uint32_t { kIgnoreEndChanges = 1 };

    explicit MEditContext(MRoot* root = nullptr);
    // The edit context of an event inside the source's node; the source becomes the
    // parent.
    MEditContext(MEditContext* source, MEvent* event);
    MEditContext(MRoot* root, MDataNode* node);
    MEditContext(const MEditContext& other);
    ~MEditContext() override;

    CmObject* clone() const override { return new MEditContext(*this); }

    // The root's delivery of node changes (sender: the root) or a tempo change (sender:
    // the root's tempo track): follows a moved event to its new container, recomputes
    // the frame, and announces changed(1) when the frame moved.
    void update(CmObject* sender, int32_t hint) override;

    static MEditContext* findForNode(const MDataNode* node);
    static bool collectForEvent(const MEvent* event, std::vector<MEditContext*>& list);
    static bool isAnyNodeModified(const MEditContext* context);
    // Live edit contexts in construction order.
    static const std::vector<MEditContext*>& liveContexts();

    MEditContext* getParent() const { return parent_; }
    void refresh();
    void setOptions(uint32_t options) { options_ = options; }
    uint32_t getOptions() const { return options_; }

private:
    void enter();

    uint32_t options_ = 0;
    MEditContext* parent_ = nullptr;
    double lastOffset_ = 0.0;
};

} // namespace lumetra
