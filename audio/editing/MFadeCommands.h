#pragma once
// The undoable changes to the fades and crossfades of audio events: a fade's length and
// curve, removing a fade, making, removing, passing and re-linking a crossfade, and a
// crossfade's two curves. Each works under a write accessor of the node that holds the
// event and tells the node which events changed; a command that found nothing to change
// clears its changed flag, so that the action processor does not keep it. None is stored.
//
// Most swap their value with the event's on every execute, so undo and redo are the same
// run again.

#include "model/commands/MCommand.h"

namespace lumetra {

class MAudioEvent;
class MCrossFade;
class MFadeIn;
class MFadeOut;
class MInterpolator;

// A fade's length. Undo also gives the other fade back its length, which a length that
// left no room may have changed meanwhile; a fade the command made is taken off again and
// an unchanged other fade is left alone, so that undo leaves the event as it was. A series for one event (a dragged handle)
// unites into one undo step; the enclosing event is the one the editor showed it in.
class MFadeLengthCommand : public MEventCommand {
public:
    void execute() override;
    void undo() override;
    // The same event inside the same enclosing event.
    bool unite(MCommand* next) override;
    // The enclosing event the command was made with (the event's node without one), then
    // the event.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;

    double getLength() const { return length_; }
    double getOtherLength() const { return otherLength_; }
    MEvent* getEnclosingEvent() const { return enclosing_; }

protected:
    MFadeLengthCommand() = default;
    MFadeLengthCommand(MAudioEvent* event, MDataNode* node, double length, MEvent* enclosing);

    // The fade this command changes, and the one across the event from it.
    virtual double ownLength(const MAudioEvent& event) const = 0;
    virtual double oppositeLength(const MAudioEvent& event) const = 0;
    virtual void setOwnLength(MAudioEvent& event, double length) const = 0;
    virtual void setOppositeLength(MAudioEvent& event, double length) const = 0;
    virtual bool hasOwnFade(const MAudioEvent& event) const = 0;
    virtual void dropOwnFade(MAudioEvent& event) const = 0;
    // The other event whose crossfade's span moves with this fade, and its flag.
    virtual void notifyPartner(MAudioEvent& event) const = 0;

    MAudioEvent* audioEvent() const;

    double length_ = 0.0;
    double otherLength_ = 0.0;
    MEvent* enclosing_ = nullptr; // not counted
    // Whether the event had the fade before execute made it: undo takes a made one off.
    bool hadFade_ = true;
};

class MFadeInLengthCommand : public MFadeLengthCommand {
    LUMETRA_DECLARE_CLASS(MFadeInLengthCommand, MCommand)
public:
    MFadeInLengthCommand() = default;
    MFadeInLengthCommand(MAudioEvent* event, MDataNode* node, double length, MEvent* enclosing = nullptr)
        : MFadeLengthCommand(event, node, length, enclosing)
    {
    }
    MFadeInLengthCommand(const MFadeInLengthCommand& other) = default;
    CmObject* clone() const override { return new MFadeInLengthCommand(*this); }

protected:
    double ownLength(const MAudioEvent& event) const override;
    double oppositeLength(const MAudioEvent& event) const override;
    void setOwnLength(MAudioEvent& event, double length) const override;
    void setOppositeLength(MAudioEvent& event, double length) const override;
    bool hasOwnFade(const MAudioEvent& event) const override;
    void dropOwnFade(MAudioEvent& event) const override;
    void notifyPartner(MAudioEvent& event) const override;
};

class MFadeOutLengthCommand : public MFadeLengthCommand {
    LUMETRA_DECLARE_CLASS(MFadeOutLengthCommand, MCommand)
public:
    MFadeOutLengthCommand() = default;
    MFadeOutLengthCommand(MAudioEvent* event, MDataNode* node, double length, MEvent* enclosing = nullptr)
        : MFadeLengthCommand(event, node, length, enclosing)
    {
    }
    MFadeOutLengthCommand(const MFadeOutLengthCommand& other) = default;
    CmObject* clone() const override { return new MFadeOutLengthCommand(*this); }

protected:
    double ownLength(const MAudioEvent& event) const override;
    double oppositeLength(const MAudioEvent& event) const override;
    void setOwnLength(MAudioEvent& event, double length) const override;
    void setOppositeLength(MAudioEvent& event, double length) const override;
    bool hasOwnFade(const MAudioEvent& event) const override;
    void dropOwnFade(MAudioEvent& event) const override;
    void notifyPartner(MAudioEvent& event) const override;
};

// Gives the fade the command's curve and keeps the one it had. The node is the event's
// parent node.
class MFadeCurveCommand : public MEventCommand {
public:
    ~MFadeCurveCommand() override;
    void execute() override;
    void undo() override { execute(); }
    MInterpolator* getCurve() const { return curve_; }

protected:
    MFadeCurveCommand() = default;
    // Takes over the caller's reference to the curve.
    MFadeCurveCommand(MAudioEvent* event, MInterpolator* curve);
    MFadeCurveCommand(const MFadeCurveCommand& other);
    virtual bool isFadeIn() const = 0;

    MInterpolator* curve_ = nullptr; // counted
};

class MFadeInCurveCommand : public MFadeCurveCommand {
    LUMETRA_DECLARE_CLASS(MFadeInCurveCommand, MCommand)
public:
    MFadeInCurveCommand() = default;
    MFadeInCurveCommand(MAudioEvent* event, MInterpolator* curve) : MFadeCurveCommand(event, curve) {}
    MFadeInCurveCommand(const MFadeInCurveCommand& other) = default;
    CmObject* clone() const override { return new MFadeInCurveCommand(*this); }

protected:
    bool isFadeIn() const override { return true; }
};

class MFadeOutCurveCommand : public MFadeCurveCommand {
    LUMETRA_DECLARE_CLASS(MFadeOutCurveCommand, MCommand)
public:
    MFadeOutCurveCommand() = default;
    MFadeOutCurveCommand(MAudioEvent* event, MInterpolator* curve) : MFadeCurveCommand(event, curve) {}
    MFadeOutCurveCommand(const MFadeOutCurveCommand& other) = default;
    CmObject* clone() const override { return new MFadeOutCurveCommand(*this); }

protected:
    bool isFadeIn() const override { return false; }
};

// Takes the fade off the event and keeps it; undo puts the same object back.
class MFadeRemoveCommand : public MEventCommand {
public:
    ~MFadeRemoveCommand() override;
    void execute() override;
    void undo() override;
    bool holdsFade() const { return saved_ != nullptr; }

protected:
    MFadeRemoveCommand() = default;
    explicit MFadeRemoveCommand(MAudioEvent* event);
    // The copy holds the kept fade with a reference of its own.
    MFadeRemoveCommand(const MFadeRemoveCommand& other);
    virtual bool isFadeIn() const = 0;

    FShared* saved_ = nullptr; // counted: the MFadeIn or MFadeOut taken off
};

class MFadeInRemoveCommand : public MFadeRemoveCommand {
    LUMETRA_DECLARE_CLASS(MFadeInRemoveCommand, MCommand)
public:
    MFadeInRemoveCommand() = default;
    explicit MFadeInRemoveCommand(MAudioEvent* event) : MFadeRemoveCommand(event) {}
    MFadeInRemoveCommand(const MFadeInRemoveCommand& other) = default;
    CmObject* clone() const override { return new MFadeInRemoveCommand(*this); }

protected:
    bool isFadeIn() const override { return true; }
};

class MFadeOutRemoveCommand : public MFadeRemoveCommand {
    LUMETRA_DECLARE_CLASS(MFadeOutRemoveCommand, MCommand)
public:
    MFadeOutRemoveCommand() = default;
    explicit MFadeOutRemoveCommand(MAudioEvent* event) : MFadeRemoveCommand(event) {}
    MFadeOutRemoveCommand(const MFadeOutRemoveCommand& other) = default;
    CmObject* clone() const override { return new MFadeOutRemoveCommand(*this); }

protected:
    bool isFadeIn() const override { return false; }
};

// A new crossfade from the first event into the second, which replaces the first event's
// fade-out and the second event's fade-in. Undo takes it off and brings back fades of the
// lengths they had (with default curves); it keeps the crossfade's curves as they were
// then, so that redo makes the crossfade as it was last.
class MCrossFadeCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MCrossFadeCommand, MCommand)
public:
    MCrossFadeCommand() = default;
    // The curves (either may be none: the defaults) are retained; the crossfade gets clones.
    MCrossFadeCommand(MAudioEvent* first, MAudioEvent* second, MDataNode* node, MInterpolator* curve1,
                      MInterpolator* curve2);
    // The copy holds both curves with references of its own.
    MCrossFadeCommand(const MCrossFadeCommand& other);
    ~MCrossFadeCommand() override;
    CmObject* clone() const override { return new MCrossFadeCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MInterpolator* getCurve1() const { return curve1_; }
    MInterpolator* getCurve2() const { return curve2_; }

private:
    MAudioEvent* first_ = nullptr;  // not counted
    MAudioEvent* second_ = nullptr; // not counted
    MDataNode* node_ = nullptr;
    MInterpolator* curve1_ = nullptr; // counted
    MInterpolator* curve2_ = nullptr; // counted
    double fadeOutLength_ = 0.0;
    double fadeInLength_ = 0.0;
};

// Takes the first event's crossfade off and keeps it; undo attaches the same object
// again. The fades it replaced are not brought back.
class MCrossFadeRemoveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MCrossFadeRemoveCommand, MCommand)
public:
    MCrossFadeRemoveCommand() = default;
    MCrossFadeRemoveCommand(MAudioEvent* first, MDataNode* node) : first_(first), node_(node) {}
    // The copy holds the kept crossfade with a reference of its own.
    MCrossFadeRemoveCommand(const MCrossFadeRemoveCommand& other);
    ~MCrossFadeRemoveCommand() override;
    CmObject* clone() const override { return new MCrossFadeRemoveCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;
    MAudioEvent* getFirstEvent() const { return first_; }

private:
    MCrossFade* saved_ = nullptr; // counted
    MAudioEvent* first_ = nullptr;
    MDataNode* node_ = nullptr;
};

// Moves the crossfade from one event to another; undo moves it back.
class MCrossFadePassCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MCrossFadePassCommand, MCommand)
public:
    MCrossFadePassCommand() = default;
    MCrossFadePassCommand(MAudioEvent* from, MAudioEvent* to, MDataNode* node) : from_(from), to_(to), node_(node) {}
    CmObject* clone() const override { return new MCrossFadePassCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }
    MAudioEvent* getFrom() const { return from_; }
    MAudioEvent* getTo() const { return to_; }

private:
    MAudioEvent* from_ = nullptr;
    MAudioEvent* to_ = nullptr;
    MDataNode* node_ = nullptr;
};

// Gives the first event's crossfade another second event; undo gives it the old one.
class MCrossFadeLinkCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MCrossFadeLinkCommand, MCommand)
public:
    MCrossFadeLinkCommand() = default;
    MCrossFadeLinkCommand(MAudioEvent* first, MAudioEvent* second, MDataNode* node)
        : first_(first), other_(second), node_(node)
    {
    }
    CmObject* clone() const override { return new MCrossFadeLinkCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }
    MAudioEvent* getFirstEvent() const { return first_; }
    MAudioEvent* getOtherEvent() const { return other_; }

private:
    MAudioEvent* first_ = nullptr;
    MAudioEvent* other_ = nullptr;
    MDataNode* node_ = nullptr;
};

// Gives the event's crossfade both curves and keeps the two it had.
class MCrossfadeCurveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MCrossfadeCurveCommand, MCommand)
public:
    MCrossfadeCurveCommand() = default;
    // Takes over the caller's references to both curves.
    MCrossfadeCurveCommand(MAudioEvent* event, MInterpolator* curve1, MInterpolator* curve2)
        : event_(event), curve1_(curve1), curve2_(curve2)
    {
    }
    // The copy holds both curves with references of its own.
    MCrossfadeCurveCommand(const MCrossfadeCurveCommand& other);
    ~MCrossfadeCurveCommand() override;
    CmObject* clone() const override { return new MCrossfadeCurveCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }
    MInterpolator* getCurve1() const { return curve1_; }
    MInterpolator* getCurve2() const { return curve2_; }

private:
    MAudioEvent* event_ = nullptr;
    MInterpolator* curve1_ = nullptr; // counted
    MInterpolator* curve2_ = nullptr; // counted
};

void registerFadeCommandClasses();

} // namespace lumetra
