#pragma once
// Exchanging events of one node for others in one undoable step, and the split that makes
// its new events itself. The commands just run keep a short registry of replacements, so
// that selections and editors can follow an event to what replaced it.

#include "model/commands/MCommand.h"

#include <set>
#include <vector>

namespace lumetra {

class MContext;

class MReplaceCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MReplaceCommand, MCommand)
public:
    MReplaceCommand() = default;
    // Either event may be absent. The new event's reference is taken over.
    MReplaceCommand(MDataNode* node, MEvent* oldEvent, MEvent* newEvent);
    MReplaceCommand(const MReplaceCommand&) = delete;
    // Releases the events outside the project (while bit 0x1 is set) and leaves the
    // registry.
    ~MReplaceCommand() override;

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    void addOldEvent(MEvent* event);
    // Takes over the caller's reference; the event joins the old events' root.
    void addNewEvent(MEvent* event);
    void setReportRangeChange(bool on) { reportRangeChange_ = on; }

    // Empties the registry; the data root calls it when it has announced a change.
    static void clearReplaced();
    // Appends what replaced the event (done commands) or what it replaced (undone or
    // new ones); true when any registered command matched.
    static bool findReplacements(const MEvent* event, std::vector<MEvent*>& output);
    static size_t registeredCount();

    MDataNode* getNode() const { return node_; }
    const std::vector<MEvent*>& getOldEvents() const { return oldEvents_; }
    const std::vector<MEvent*>& getNewEvents() const { return newEvents_; }

protected:
    // Takes out `leaving` and puts in `entering`.
    void exchange(const std::vector<MEvent*>& leaving, const std::vector<MEvent*>& entering, bool reportFailure);
    void releaseNewEvents();
    // An execute whose leaving events were not all in the node: nothing is exchanged,
    // then or later.
    void refuse();

    MDataNode* node_ = nullptr;
    std::vector<MEvent*> newEvents_;
    std::vector<MEvent*> oldEvents_;
    bool reportRangeChange_ = false;
    bool refused_ = false;
};

class MSplitCommand : public MReplaceCommand {
    LUMETRA_DECLARE_CLASS(MSplitCommand, MReplaceCommand)
public:
    MSplitCommand() = default;
    // Splits the event at the global time on its first execution; the context is copied.
    MSplitCommand(MEvent* event, const MContext& context, double time);
    // A split whose two pieces the caller made (their references are taken over).
    MSplitCommand(MDataNode* node, MEvent* oldEvent, MEvent* left, MEvent* right);
    ~MSplitCommand() override;

    void execute() override;
    // Ascending, each time once.
    void addSplitTime(double time) { splitTimes_.insert(time); }
    const std::set<double>& getSplitTimes() const { return splitTimes_; }

private:
    MContext* context_ = nullptr;
    std::set<double> splitTimes_;
};

void registerReplaceCommandClasses();

} // namespace lumetra
