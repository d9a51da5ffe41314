#pragma once
// The collector of one user edit: each operation builds the commands of its change and
// appends them to one macro, which the commit performs as one undoable "Edit"/"Command"
// action (or attaches to the caller's action). In shuffle mode the operations also
// collect the commands that keep the following events packed; those of edge moves wait in
// a pending group that is appended last. A plain local object, not reference-counted.

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace lumetra {

class CmObject;
class GAction;
class MCommand;
class MContext;
class MDataNode;
class MEvent;
class MMacroCommand;
class MRoot;
class MSplitCommand;

class MEditTransaction {
public:
    // Collects into the given macro (retained) when there is one.
    explicit MEditTransaction(MRoot* root, MMacroCommand* macro = nullptr, bool shuffle = false);
    MEditTransaction(const MEditTransaction&) = delete;
    MEditTransaction& operator=(const MEditTransaction&) = delete;
    // Appends a non-empty pending group to the macro and releases what it holds; without
    // a commit nothing is performed.
    virtual ~MEditTransaction();

    // Performs the collected commands as one undoable action; false when there were none.
    bool commit(const char* description);
    bool commitWithAction(GAction* action, const char* description);
    // Attaches the macro to the caller's action instead of performing it.
    bool attachToAction(GAction* action, const char* description);
    // Adds an "Edit"/"Command" sub-action holding the macro to the parent; pending
    // commands alone do not count.
    bool addToAction(GAction* parent, const char* description);

    // Created empty on first use.
    MMacroCommand* getMacro();
    MMacroCommand* getPendingGroup();
    // Take over the caller's reference.
    void addCommand(MCommand* command);
    void addPendingCommand(MCommand* command);
    bool isEmpty() const;
    // Whether a command of this transaction already takes the event out of its node (a
    // removal, or a replacement by pieces): an operation that meets it again, on another
    // track of its virtual group, leaves it alone.
    bool isLeaving(const MEvent* event) const { return leaving_.count(event) != 0; }

    // Objects a caller remembers during the edit (retained until the transaction goes).
    void keepObject(CmObject* object);
    CmObject* getKeptObject(int32_t index) const;
    int32_t countKeptObjects() const { return int32_t(kept_.size()); }
    // The track contexts the edit covers (one per track row of a range edit), retained
    // until the transaction goes.
    void addTrackContext(MContext* context);
    int32_t countTrackContexts() const { return int32_t(trackContexts_.size()); }
    MContext* getTrackContext(int32_t index) const;
    // The same list under the names the range commands use.
    void addContext(MContext* context) { addTrackContext(context); }
    int32_t getContextCount() const { return countTrackContexts(); }
    MContext* getContext(int32_t index) const { return getTrackContext(index); }

    // The members of the event's virtual group that the macro does not touch yet.
    void collectGroupMembers(MEvent* event, std::vector<MEvent*>& list);

    virtual void insertTrack(MEvent* track, int32_t index, bool uniqueName);
    // The event is not in the project yet (the insert takes over the caller's reference).
    virtual void insertEvent(MEvent* event, const MContext& context, bool newPriority);
    // False when the event may not be removed.
    virtual bool removeEvent(MEvent* event, const MContext& context, bool force);
    virtual void insertEventQuiet(MEvent* event, MDataNode* node);
    virtual void removeEventQuiet(MEvent* event, MDataNode* node);
    virtual void moveEventTo(MEvent* event, const MContext& source, const MContext& destination, double start,
                             int32_t priorityDelta);
    virtual void moveEvent(MEvent* event, const MContext& context, double start, bool newPriority, int32_t vertical);
    virtual void sizeEventStart(MEvent* event, const MContext& context, double start);
    // The end may be measured from a given global start.
    virtual void sizeEventEnd(MEvent* event, const MContext& context, double end, const double* globalStart = nullptr);
    virtual void moveEventStart(MEvent* event, const MContext& context, double start);
    virtual void moveEventEnd(MEvent* event, const MContext& context, double end);
    // None for an event locked against other edits; further times go to the answer.
    virtual MSplitCommand* splitEvent(MEvent* event, const MContext& context, double time);
    virtual bool addSplitTime(MSplitCommand* split, double time);

    // Where a block of events dropped at `time` lands in shuffle mode; fromOutside for
    // events new to the node.
    double shufflePosition(double time, const MContext& context, const std::vector<MEvent*>& events,
                           bool fromOutside, bool excludeEvents);
    // Block moves of the shuffle mode; false (nothing appended) for a locked or
    // shuffle-exempt event.
    bool moveEventsInside(const std::vector<MEvent*>& events, const MContext& context, double start, bool snap,
                          int32_t verticalDelta);
    bool moveEventsTo(const std::vector<MEvent*>& events, const MContext& source, const MContext& destination,
                      double start, bool snap);

    MRoot* getRoot() const { return root_; }
    bool isShuffle() const { return shuffle_; }
    // An operation that closes its own gap turns the option off for its own collecting.
    void setShuffle(bool on) { shuffle_ = on; }

private:
    static bool isExempt(const MEvent* event);
    // Appends a non-empty pending group to the macro; the transaction lets go of it.
    void flushPending();
    // The local length of the event's global length laid from the local position.
    static double lengthAt(const MContext& context, double start, double globalLength);

    MRoot* root_;
    MMacroCommand* macro_ = nullptr;
    MMacroCommand* pending_ = nullptr;
    std::vector<CmObject*> kept_;
    std::vector<MContext*> trackContexts_;
    std::unordered_set<const MEvent*> leaving_;
    bool shuffle_;
};

} // namespace lumetra
