#pragma once
// Macro commands that compute their members on their first execution from the project as
// it is then: the overlap removal that editors append after placing events (or that
// clears a range), and the shuffle moves that push the events of a node from some point
// on by one distance. Once computed, undo and redo are the macro's.

#include "model/commands/MCommand.h"

#include <utility>
#include <vector>

namespace lumetra {

class MContext;

class MRemoveOverlapsPostCommand : public MMacroCommand {
    LUMETRA_DECLARE_CLASS(MRemoveOverlapsPostCommand, MMacroCommand)
public:
    // A global interval [first, second) in seconds.
    using Span = std::pair<double, double>;

    MRemoveOverlapsPostCommand() = default;
    // Clears the global range (seconds) of the context's node.
    MRemoveOverlapsPostCommand(MContext* context, double start, double length);
    // Removes the overlaps of other events with the placed event (more may be added).
    MRemoveOverlapsPostCommand(MContext* context, MEvent* placed);
    ~MRemoveOverlapsPostCommand() override;

    CmObject* clone() const override { return nullptr; }
    void execute() override;
    // Performed although still empty: the members come with the first execution.
    bool perform(const char* description, MRoot* root) override { return MCommand::perform(description, root); }
    bool performWithAction(GAction* action, const char* description, MRoot* root) override
    {
        return MCommand::performWithAction(action, description, root);
    }
    void addEvent(MEvent* event);

    // Appends to the macro the commands that take the global spans out of the event, an
    // event of the context's node: nothing when it keeps all of it, a removal when
    // nothing is left, a new start and/or end when one stretch is left, else the pieces
    // that are left in place of the event (through a replace command when asked). The
    // spans are sorted by start.
    static void appendTrimCommands(MMacroCommand& macro, const MContext& context, MEvent* event,
                                   const std::vector<Span>& spans, bool replace);

private:
    MContext* context_ = nullptr;
    double rangeStart_ = 0.0;
    double rangeLength_ = 0.0;
    std::vector<MEvent*> placedEvents_;
};

class MShuffleMoveVCommand : public MMacroCommand {
    LUMETRA_DECLARE_CLASS(MShuffleMoveVCommand, MMacroCommand)
public:
    MShuffleMoveVCommand() = default;
    // Events starting at or after the threshold (local units) move by the distance.
    MShuffleMoveVCommand(MDataNode* node, double threshold, double distance, MEvent* excluded = nullptr);

    CmObject* clone() const override { return nullptr; }
    void execute() override;
    // Performed although still empty: the members come with the first execution.
    bool perform(const char* description, MRoot* root) override { return MCommand::perform(description, root); }
    bool performWithAction(GAction* action, const char* description, MRoot* root) override
    {
        return MCommand::performWithAction(action, description, root);
    }
    void addExcludedEvent(MEvent* event);

private:
    MDataNode* node_ = nullptr;
    double threshold_ = 0.0;
    double distance_ = 0.0;
    std::vector<MEvent*> excludedEvents_;
};

class MShuffleMoveCommand : public MMacroCommand {
    LUMETRA_DECLARE_CLASS(MShuffleMoveCommand, MMacroCommand)
public:
    MShuffleMoveCommand() = default;
    // Events starting at or after the reference event's start move by the distance; the
    // reference event too when includeReference is set.
    MShuffleMoveCommand(MDataNode* node, MEvent* reference, double distance, bool includeReference)
        : node_(node), distance_(distance), referenceEvent_(reference), includeReference_(includeReference)
    {
    }

    CmObject* clone() const override { return nullptr; }
    void execute() override;
    // Performed although still empty: the members come with the first execution.
    bool perform(const char* description, MRoot* root) override { return MCommand::perform(description, root); }
    bool performWithAction(GAction* action, const char* description, MRoot* root) override
    {
        return MCommand::performWithAction(action, description, root);
    }

    double getDistance() const { return distance_; }

private:
    MDataNode* node_ = nullptr;
    double distance_ = 0.0;
    MEvent* referenceEvent_ = nullptr;
    bool includeReference_ = false;
};

void registerShuffleCommandClasses();

} // namespace lumetra
