#pragma once
// The placement of content in time and the base of every element of the project tree.
// An event has a start, a length and an offset (stored by the kinds), flags, extra
// attributes and, in the kinds with content, a data node whose child events it shows.
// Positions are local to the node that holds the event.

#include "foundation/containers/CmIDLinkedList.h"
#include "persistence/attributes/FAttributeList.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class FMessage;
class MAccessor;
class MContext;
class MDataNode;
class MEvent;
class CmContainer;
class CmLinkedList;
class MEventOperations;
class MRoot;
class TTimeDomain;

// The selection of events a search or an accessor passes.
class MEventFilter {
public:
    virtual ~MEventFilter();
    virtual bool accept(MEvent* event) = 0;
};

// Four characters as an attribute id: the first character in the lowest byte.
constexpr uint32_t eventAttributeId(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

class MEvent : public CmIDLink {
    LUMETRA_DECLARE_CLASS(MEvent, CmIDLink)
public:
    enum Flags : uint16_t {
        kSelected = 0x0001,
        kMuted = 0x0002,
        kRecording = 0x0004,
        kPositionLocked = 0x0008,
        kNotRemovable = 0x0010,
        kNotCopyable = 0x0020,
        kSizeLocked = 0x0040,
        kNotResizable = 0x0080,
        kNotMutable = 0x0100,
        kKindFlag = 0x0200,
        kGroupMember = 0x0400,
        kSavedMute = 0x0800,
        kStateFlag = 0x1000,
        kNoShuffle = 0x2000,
        kOtherLocked = 0x4000,
        kKindFlag2 = 0x8000,
    };
    static constexpr uint16_t kStorableFlags = 0x7BFA;
    static constexpr uint16_t kTrackStorableFlags = 0x7BFB;
    // Selected, recording and group membership belong to the placement, not the copy.
    static constexpr uint16_t kCopyClearedFlags = 0x0405;
    static constexpr uint32_t kControllerId = eventAttributeId("Ctrl");
    static constexpr int16_t kStoredVersion = 1;
    // Limits of sizes in global seconds.
    static constexpr double kLatestEnd = 86400.0;
    static constexpr double kShortestLength = 0.0001;
    // A child this close to a split position counts as starting at it.
    static constexpr double kSplitTolerance = 0.00001;

    MEvent() = default;
    // Non-transient attributes, the flags less kCopyClearedFlags, a count of 1, no links.
    MEvent(const MEvent& other);
    MEvent& operator=(const MEvent&) = delete;
    ~MEvent() override;

    // Every concrete kind makes its own copy; the base has none.
    CmObject* clone() const override { return nullptr; }
    // By start only: -1 earlier, 1 later, 0 equal or not comparable.
    int32_t compare(const CmObject* other) const override;
    std::ostream& printOn(std::ostream& out) const override;

    // The event's own count; the release that brings it to 0 destroys the event. It is
    // 32 bits wide so that many placements cannot wrap it and free a live event, and
    // atomic because the players' contexts hold events on the timer thread.
    void release() override;
    void retain() override { count_.fetch_add(1, std::memory_order_relaxed); }
    int32_t getRetainCount() const override { return count_.load(std::memory_order_acquire); }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // 0: an independent copy; 1: the same kind without content; 2: a copy sharing the
    // content. Any other mode: none. The caller owns the answer.
    virtual MEvent* copy(int32_t mode) const;

    // The keys that order events ahead of their start where several kinds meet (MIDI
    // events answer their first data byte, tempo events their tempo); 0 for most kinds.
    virtual int32_t getKey() const { return 0; }
    virtual int32_t getSubKey() const { return 0; }
    virtual void setStart(double) {}
    virtual double getStart() const { return 0.0; }
    virtual void setLength(double) {}
    virtual double getLength() const { return 0.0; }
    virtual void setOffset(double) {}
    virtual double getOffset() const { return 0.0; }
    virtual double getSnapPoint() const { return 0.0; }
    virtual void setSnapPoint(double) {}
    // The part of the container's time line the event covers; deep narrows it to the
    // node's pending changed range.
    virtual bool getRange(double& start, double& end, bool deep) const;

    virtual bool activate();
    virtual bool deactivate();
    virtual void setSelected(bool on) { setFlag(kSelected, on); }
    virtual void setRecording(bool on) { setFlag(kRecording, on); }
    virtual void setMuted(bool on) { setFlag(kMuted, on); }
    virtual bool isAudible() const { return !isMuted(); }
    // Score marks kept among a part's events: shown by the score, never played.
    virtual bool isScoreOnly() const { return false; }
    virtual bool isEditable() const { return !isRecording(); }
    virtual void setStateFlag(bool on) { setFlag(kStateFlag, on); }
    virtual int32_t getVertical() const { return 0; }
    virtual void setVertical(int32_t) {}
    virtual int32_t getPriority() const { return 0; }
    virtual void setPriority(int32_t) {}
    virtual void setName(const char* name);
    // The node's name, else the empty text.
    virtual const char* getName() const;
    virtual void setRoot(MRoot* root);
    virtual void addNodeUser(MDataNode* from);
    virtual void removeNodeUser(MDataNode* from);
    virtual bool isAttached() const;
    // Kinds with content keep one retained node and register as its user event.
    virtual bool setNode(MDataNode*) { return true; }
    virtual MDataNode* getNode() const { return nullptr; }
    // The node's accessor (the caller releases it), or none.
    virtual MAccessor* createAccessor(int32_t mode) const;
    virtual const TTimeDomain& getDomain() const;
    virtual void setDomain(const TTimeDomain& domain);
    virtual MDataNode* getParentNode() const { return nullptr; }
    virtual void setParentNode(MDataNode*) {}
    // Cuts the event in two at a global position strictly inside it; the caller inserts
    // the halves (which it owns) and removes the event.
    virtual bool split(const MContext& context, double position, MEvent*& left, MEvent*& right);
    // The base cannot join events: none.
    virtual MEvent* glue(const MContext& context, MEvent* other);
    // Moves a split time to a better place (audio: the nearest zero crossing); true when moved.
    virtual bool adjustSplitTime(const MContext&, double&) { return false; }
    // In global seconds.
    virtual bool getSizeLimits(const MContext& context, int32_t flag, double& earliestStart, double& latestStart,
                               double& earliestEnd, double& latestEnd);
    virtual bool getValueLimits(const MContext& context, double& minimum, double& maximum);
    virtual void trimStart(const MContext& context, double delta);
    virtual void trimEnd(const MContext& context, double delta);
    // Hands a message to every child, each passing it on to its own; the context is the
    // frame of the node that holds this event.
    virtual void broadcastMessage(FMessage* message, const MContext& context);
    virtual MEventOperations* getOperations() const;
    virtual bool isTrackEvent() const { return false; }
    virtual bool isPartEvent() const { return false; }
    virtual bool isReserved() const { return false; }
    virtual bool isPointEvent() const { return false; }
    virtual bool hasMidiData() const { return false; }
    virtual bool isChased(int32_t) const { return true; }
    virtual uint16_t storableFlagsMask() const { return kStorableFlags; }
    // The 'Ctrl' attribute, made through the component manager's "EventController"
    // components on first use; none when no component fits.
    virtual CmObject* getController();

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    void setFlag(uint16_t bits, bool on) { flags_ = on ? uint16_t(flags_ | bits) : uint16_t(flags_ & ~bits); }
    bool hasFlag(uint16_t bits) const { return (flags_ & bits) != 0; }

    bool isSelected() const { return hasFlag(kSelected); }
    bool isRecording() const { return hasFlag(kRecording); }
    bool isMuted() const { return hasFlag(kMuted); }
    void saveMuteState() { setFlag(kSavedMute, isMuted()); }
    void restoreMuteState() { setMuted(hasFlag(kSavedMute)); }
    bool canRemove() const { return isEditable() && !hasFlag(kOtherLocked | kNotRemovable); }
    bool isLocked() const { return hasFlag(kPositionLocked | kSizeLocked | kOtherLocked); }
    void setRemovable(bool on) { setFlag(kNotRemovable, !on); }
    bool canCopy() const { return isEditable() && !hasFlag(kNotCopyable); }
    void setCopyable(bool on) { setFlag(kNotCopyable, !on); }
    bool canResize() const { return isEditable() && !hasFlag(kSizeLocked | kNotResizable); }
    void setResizable(bool on) { setFlag(kNotResizable, !on); }
    bool canMute() const { return !hasFlag(kOtherLocked | kNotMutable); }
    void setMutable(bool on) { setFlag(kNotMutable, !on); }
    bool hasController() const;
    // The split of the part kinds: new nodes of the node's class take the children, each
    // child going wholly to the right from 0.00001 s before the position on, and children
    // across the position cut in two when splitChildren is set.
    bool splitWithContent(const MContext& context, double position, bool splitChildren, MEvent*& left,
                          MEvent*& right);

    // The node's root, or none.
    MRoot* getRoot() const;
    // Adds this event when accepted, then every accepted event below it in walk order
    // (level order unless depthFirst); true when the list then holds anything.
    bool collectMatching(MEventFilter& filter, CmLinkedList& list, bool depthFirst);
    // This event when accepted, else the first accepted event of the walk, else none.
    MEvent* findEvent(MEventFilter& filter, bool depthFirst);

    FAttributeList& getAttributes() { return attributes_; }
    const FAttributeList& getAttributes() const { return attributes_; }

    MEvent* nextEvent() const { return static_cast<MEvent*>(getNext()); }
    MEvent* previousEvent() const { return static_cast<MEvent*>(getPrevious()); }

protected:
    // For the kinds with content: holds one reference to the new node and registers this
    // event as its user, letting the old one go.
    bool exchangeNode(MDataNode*& held, MDataNode* node);

private:
    // The global start and end, and whether the position lies strictly between them.
    bool isInside(const MContext& context, double position, double& start, double& end) const;
    void collectBelow(MEventFilter& filter, CmLinkedList& list, bool depthFirst);
    MEvent* findBelow(MEventFilter& filter, bool depthFirst);

    FAttributeList attributes_;
    uint16_t flags_ = 0;
    std::atomic<int32_t> count_{1};
};

} // namespace lumetra
