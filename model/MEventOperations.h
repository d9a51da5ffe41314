#pragma once
// The operations object that events answer from getOperations: how edits apply to a kind
// of event and to the events inside it (what it accepts, how a dropped object becomes an
// event, how a time range is inserted, deleted, cut out, cropped, split or copied). This
// class is also the default set, used by every kind without operations of its own; kinds
// with special needs derive from it and override single operations. Each object is a
// process-wide singleton without state.
//
// The range operations take global start and length, walk the context's node in start
// order and collect undoable commands in the caller's edit transaction, which the caller
// commits as one action. With check only set they collect nothing and answer whether they
// would change anything. A handed-in accessor on the node is used and released.

#include <cstdint>
#include <vector>

namespace lumetra {

class CmContainer;
class CmObject;
class GAction;
class MAccessor;
class MContext;
class MEditTransaction;
class MEvent;
class MMacroCommand;
class MRoot;
class MTransferTrack;

class MEventOperations {
public:
    virtual ~MEventOperations();

    // The one process-wide default object, made on first use.
    static MEventOperations& getDefault();

    // The value of the "Delete Overlaps" edit preference, which the editor preferences
    // install at start-up (none: the preference reads as off).
    static void setDeleteOverlapsSource(const bool* source);

    // Whether the object may be put into an event of this kind; none by default.
    virtual bool accepts(CmObject* object);
    // The event to insert for an object put into the context at a global time: an event
    // itself, its start set through the context (when there is one); none for anything
    // else.
    virtual MEvent* placeEvent(const MContext* context, CmObject* object, double global);
    // Appends a copy (MEvent::copy in the given mode) of every event of the source to the
    // target. On the first failure the target is switched to owned and emptied, so the
    // copies made so far are released, and the answer is false.
    virtual bool copyEvents(MRoot* root, const CmContainer& source, CmContainer& target, int32_t mode);
    // A fresh event of this kind; none by default.
    virtual MEvent* createEvent(const MContext& context, int32_t variant);
    // A kind-specific edit action: 1 done, -1 failed, 0 not handled (the default).
    virtual int32_t performAction(CmObject* contextHolder, GAction* action, CmObject* extra);
    // Collects the event's removal (not forced); false when it may not be removed.
    virtual bool removeEvent(MEditTransaction& transaction, const MContext& context, MEvent* event);
    // Mutes or unmutes the event at once, outside the undo history.
    virtual bool setMuted(const MContext& context, MEvent* event, bool mute);
    // Applies an object dropped onto an event; nothing by default.
    virtual bool dropOnEvent(const MContext& context, MEvent* target, CmObject* dropped);
    // Sizes an event with its content stretched; nothing by default.
    virtual bool sizeStretched(MEvent* event, const MContext& context, MMacroCommand* collector, double global,
                               bool fromEnd);

    // Opens a gap of the length at the start: events across the start are cut and their
    // second piece moved behind the gap, later events move by the length. An event
    // across the start with the general lock (0x4000), or at or after it with the
    // position lock (0x8), refuses the whole operation: a check answers false for it
    // (whatever else would change) and a doing call collects nothing and answers false.
    virtual bool insertTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                            bool checkOnly, bool shiftLocal, MAccessor* accessor);
    // Closes the span, pulling later events back; events that may not be removed stay.
    virtual bool deleteTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                            bool checkOnly, bool shiftLocal, MAccessor* accessor);
    // Takes out what lies in the range without moving later events (except through the
    // transaction's shuffle option); force takes every event that is not position-locked
    // instead of the removable ones.
    virtual bool deleteRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                             bool checkOnly, MAccessor* accessor, bool force);
    // Trims the events that cross the range edges to the range.
    virtual bool cropRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                           bool checkOnly, MAccessor* accessor);
    // Cuts the events at the range edges; a length of 0 makes a single cut.
    virtual bool splitRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                            bool checkOnly, bool selectedOnly, MAccessor* accessor);
    // Copies of what lies in the range, trimmed to it and positioned relative to its
    // start, in a transfer track for the context with the owner value (the caller owns
    // it); none when nothing is taken or a copy fails.
    virtual MTransferTrack* copyRange(const MContext& context, double start, double length, int32_t owner,
                                      bool force);
    // Replaces the events of a range by given ones; nothing by default.
    virtual bool pasteRange(const MContext& context, CmContainer& events, double start, double end);
    // Whether the event's content can be opened in an editor: not recording, with a node
    // and without the general lock.
    virtual bool canOpen(const MEvent* event);
    // The "Delete Overlaps" preference; false while none is installed.
    virtual bool deletesOverlaps();

    // The entries the editors' contexts ask besides: whether an operation code applies
    // (none does by default), moving an event to a global time through the context, and
    // an editing manipulator (none by default).
    virtual bool hasOperation(int32_t code) const;
    virtual bool moveEventTo(const MContext& context, MEvent* event, double global);
    virtual CmObject* createManipulator(CmObject* context, CmObject* argument);

    // The events an accessor passes, in its order; the accessor is released (none gives
    // none), so the caller may open accessors of its own while it looks at them.
    static std::vector<MEvent*> readEvents(MAccessor* accessor);

    // A copy taken from a range made relative to it: trimmed to the range (global start
    // and end), then its start moved back by the range's start.
    static void trimToRange(const MContext& context, MEvent* copy, double start, double end);

    // The overlap removal's way of clearing a range: deleteRange without check and
    // without force.
    bool clearRange(MEditTransaction& transaction, const MContext& context, double start, double length)
    {
        return deleteRange(transaction, context, start, length, false, nullptr, false);
    }

protected:
    MEventOperations() = default;

    // The events of the context's node in start order, read through the handed-in
    // accessor or a read accessor of the node's own; the accessor is released either way.
    static std::vector<MEvent*> collectEvents(const MContext& context, MAccessor* accessor);
    // The same without the events the transaction already takes out of their nodes.
    static std::vector<MEvent*> collectEvents(const MEditTransaction& transaction, const MContext& context,
                                              MAccessor* accessor);
};

} // namespace lumetra
