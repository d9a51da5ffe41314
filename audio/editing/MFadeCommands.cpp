/*
 * Carries out edits to fades and crossfades as commands that keep what the event does not have at
 * the moment: the other length, curve, partner or removed object. A run opens a write scope on the
 * node, exchanges the kept thing with the event's and then reports the touched events to the node.
 * Where the exchange is symmetrical, undo is a second execute; lengths, removals and new
 * crossfades have an undo of their own because they restore more or move references differently.
 * Counted objects change hands in these exchanges, so the order of retain, set and release matters
 * throughout.
 */
#include "audio/editing/MFadeCommands.h"

#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/object/FClass.h"
#include "audio/editing/AudioCommandSupport.h"
#include "model/commands/MCommandSupport.h"
#include "project/tracks/audio/MAudioEvent.h"

namespace lumetra {

namespace {

// Takes null for either argument, so callers can pass the result of a partner lookup without
// testing it.
void notify(MDataNode* node, MEvent* event, bool flag)
{
    if (node && event)
        node->eventChanged(event, flag);
}

MInterpolator* cloneCurve(const MInterpolator* curve)
{
    return curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr;
}

void retainCurve(MInterpolator* curve)
{
    if (curve)
        curve->retain();
}

// Takes the pointer by reference to clear it, so a repeated release does nothing.
void releaseCurve(MInterpolator*& curve)
{
    if (curve)
        curve->release();
    curve = nullptr;
}

// Holds `present` in `kept` instead of what it held (a reference of its own).
void keepCurve(MInterpolator*& kept, MInterpolator* present)
{
    // The same curve already has its reference here; going on would only add one and drop one.
    if (kept == present)
        return;
    retainCurve(present);
    releaseCurve(kept);
    kept = present;
}

MAudioEvent* firstOfCrossFadeInto(const MAudioEvent& event) { return event.getPreviousPartner(); }

} // namespace

// ---- Fade lengths

MFadeLengthCommand::MFadeLengthCommand(MAudioEvent* event, MDataNode* node, double length, MEvent* enclosing)
    : MEventCommand(event, node), length_(length), enclosing_(enclosing)
{
}

// The base holds a plain event; one of another kind gives null and the command then does nothing.
MAudioEvent* MFadeLengthCommand::audioEvent() const { return dynamic_cast<MAudioEvent*>(event_); }

// Exchanges length_ with the event's length. If the event has 0.5 and the command 2.0, the event
// ends with 2.0 and length_ with 0.5, which is what undo needs.
void MFadeLengthCommand::execute()
{
    MAudioEvent* event = audioEvent();
    // A missing event passes null for the node, so the single test of the scope covers that case
    // and a node that gives no write access.
    audiocommand::WriteScope scope(event ? node_ : nullptr);
    if (!scope) {
        setFlag(kChanged, false);
        return;
    }
    // This and the next two readings must come before the length is set, which can make the fade
    // and shorten the opposite one.
    const double previous = ownLength(*event);
    hadFade_ = hasOwnFade(*event);
    otherLength_ = oppositeLength(*event);
    setOwnLength(*event, length_);
    length_ = previous;
    notify(node_, event, false);
    notifyPartner(*event);
}

void MFadeLengthCommand::undo()
{
    MAudioEvent* event = audioEvent();
    audiocommand::WriteScope scope(event ? node_ : nullptr);
    if (!scope)
        return;
    // Read before anything is restored, because redo needs it: length_ holds the new length again
    // once undo is through.
    const double current = ownLength(*event);
    // A fade that did not exist read as length 0; setting 0 could leave an empty fade object on
    // the event, so the fade itself is taken off.
    if (!hadFade_ && length_ == 0.0)
        dropOwnFade(*event);
    else
        setOwnLength(*event, length_);
    // Comes after the own length, since the opposite fade may only have room again once this one
    // is back to its old size.
    if (oppositeLength(*event) != otherLength_)
        setOppositeLength(*event, otherLength_);
    length_ = current;
    notify(node_, event, false);
    notifyPartner(*event);
}

void MFadeLengthCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    // The cast gives both branches a common pointer type, as an event and a node are different
    // classes.
    commands::collect(nodes, enclosing_ ? static_cast<CmObject*>(enclosing_) : node_);
    commands::collect(events, event_);
}

// Only answers whether the two can be one step and copies nothing from the next command. In a drag
// from 0 to 1 to 2, this command holds 0 and the next holds 1. After uniting, undo reads 2 from
// the event, sets 0 and keeps 2 for redo, so the middle value is not needed.
bool MFadeLengthCommand::unite(MCommand* next)
{
    auto* other = dynamic_cast<MFadeLengthCommand*>(next);
    // The class name keeps a fade-in from uniting with a fade-out, which the cast to the shared
    // base would let through.
    return other && other != this && other->isTypeOf(getClassName()) && other->event_ == event_ &&
           other->enclosing_ == enclosing_;
}

double MFadeInLengthCommand::ownLength(const MAudioEvent& event) const { return event.getFadeInLength(); }
double MFadeInLengthCommand::oppositeLength(const MAudioEvent& event) const { return event.getFadeOutLength(); }
void MFadeInLengthCommand::setOwnLength(MAudioEvent& event, double length) const { event.setFadeInLength(length); }
void MFadeInLengthCommand::setOppositeLength(MAudioEvent& event, double length) const
{
    event.setFadeOutLength(length);
}
bool MFadeInLengthCommand::hasOwnFade(const MAudioEvent& event) const { return event.getFadeIn() != nullptr; }
void MFadeInLengthCommand::dropOwnFade(MAudioEvent& event) const { event.setFadeIn(nullptr); }
void MFadeInLengthCommand::notifyPartner(MAudioEvent& event) const
{
    // The second event of a crossfade: the first event's crossfade span is what moved.
    notify(node_, firstOfCrossFadeInto(event), false);
}

double MFadeOutLengthCommand::ownLength(const MAudioEvent& event) const { return event.getFadeOutLength(); }
double MFadeOutLengthCommand::oppositeLength(const MAudioEvent& event) const { return event.getFadeInLength(); }
void MFadeOutLengthCommand::setOwnLength(MAudioEvent& event, double length) const { event.setFadeOutLength(length); }
void MFadeOutLengthCommand::setOppositeLength(MAudioEvent& event, double length) const
{
    event.setFadeInLength(length);
}
bool MFadeOutLengthCommand::hasOwnFade(const MAudioEvent& event) const { return event.getFadeOut() != nullptr; }
void MFadeOutLengthCommand::dropOwnFade(MAudioEvent& event) const { event.setFadeOut(nullptr); }
void MFadeOutLengthCommand::notifyPartner(MAudioEvent& event) const
{
    // Here the event is the first of the crossfade, so the second one is told; without a crossfade
    // the lookup is null and nothing is sent.
    notify(node_, event.getCrossFadeNext(), true);
}

// ---- Fade curves

MFadeCurveCommand::MFadeCurveCommand(MAudioEvent* event, MInterpolator* curve)
    : MEventCommand(event, event ? event->getParentNode() : nullptr), curve_(curve)
{
}

// The copy gets a clone, since execute gives the command's curve away to the fade and the two
// commands should not hand over one object.
MFadeCurveCommand::MFadeCurveCommand(const MFadeCurveCommand& other)
    : MEventCommand(other), curve_(cloneCurve(other.curve_))
{
}

MFadeCurveCommand::~MFadeCurveCommand() { releaseCurve(curve_); }

void MFadeCurveCommand::execute()
{
    // Cleared first, so that each early return below counts as no change.
    setFlag(kChanged, false);
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    MFade* fade = nullptr;
    if (event)
        fade = isFadeIn() ? static_cast<MFade*>(event->getFadeIn()) : static_cast<MFade*>(event->getFadeOut());
    // An exchange needs a curve on both sides; with one missing, undo would have nothing to put
    // back.
    if (!fade || !fade->getCurve() || !curve_)
        return;
    audiocommand::WriteScope scope(node_);
    if (!scope)
        return;
    MInterpolator* previous = fade->getCurve();
    // The fade drops its reference when it gets the new curve, so the old one needs another to
    // survive into curve_.
    previous->retain();
    if (!fade->setCurve(curve_)) {
        // The fade refused the curve: the extra reference goes back, and the command still owns
        // curve_.
        previous->release();
        return;
    }
    // The fade took over the command's reference; the command holds the one it gave up.
    curve_ = previous;
    setFlag(kChanged, true);
    fade->markDirty();
    notify(node_, event, false);
}

// ---- Fade removal

MFadeRemoveCommand::MFadeRemoveCommand(MAudioEvent* event)
    : MEventCommand(event, event ? event->getParentNode() : nullptr)
{
}

MFadeRemoveCommand::MFadeRemoveCommand(const MFadeRemoveCommand& other) : MEventCommand(other), saved_(other.saved_)
{
    // The copy shares the fade object, and each command releases its own reference.
    if (saved_)
        saved_->retain();
}

MFadeRemoveCommand::~MFadeRemoveCommand()
{
    if (saved_)
        saved_->release();
}

void MFadeRemoveCommand::execute()
{
    setFlag(kChanged, false);
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    MFade* fade = nullptr;
    if (event)
        fade = isFadeIn() ? static_cast<MFade*>(event->getFadeIn()) : static_cast<MFade*>(event->getFadeOut());
    if (!fade)
        return;
    audiocommand::WriteScope scope(node_);
    if (!scope)
        return;
    setFlag(kChanged, true);
    // Retained before the old saved_ is released and before the event lets go, either of which
    // could drop the last reference.
    fade->retain();
    if (saved_)
        saved_->release();
    saved_ = fade;
    // Nobody may splice in audio rendered for the fade any longer.
    fade->cancelUpdaters();
    // The kept fade holds no file from here on, and undo puts it back without one.
    fade->setFile(nullptr);
    if (isFadeIn())
        event->setFadeIn(nullptr);
    else
        event->setFadeOut(nullptr);
    notify(node_, event, true);
}

// Does nothing unless execute has kept a fade. When the scope fails, saved_ stays, so the fade is
// not lost and undo can be tried again.
void MFadeRemoveCommand::undo()
{
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    if (!saved_ || !event)
        return;
    audiocommand::WriteScope scope(node_);
    if (!scope)
        return;
    // The event takes over the command's reference.
    if (isFadeIn())
        event->setFadeIn(static_cast<MFadeIn*>(saved_));
    else
        event->setFadeOut(static_cast<MFadeOut*>(saved_));
    // Cleared without a release because the reference went to the event; a release here or in the
    // destructor would take the event's fade away.
    saved_ = nullptr;
    notify(node_, event, true);
}

// ---- Crossfade

MCrossFadeCommand::MCrossFadeCommand(MAudioEvent* first, MAudioEvent* second, MDataNode* node,
                                     MInterpolator* curve1, MInterpolator* curve2)
    : first_(first), second_(second), node_(node), curve1_(curve1), curve2_(curve2)
{
    // The caller keeps its own references, unlike with the crossfade curve command, which takes
    // them over.
    retainCurve(curve1_);
    retainCurve(curve2_);
}

MCrossFadeCommand::MCrossFadeCommand(const MCrossFadeCommand& other)
    : MCommand(other), first_(other.first_), second_(other.second_), node_(other.node_), curve1_(other.curve1_),
      curve2_(other.curve2_), fadeOutLength_(other.fadeOutLength_), fadeInLength_(other.fadeInLength_)
{
    for (MInterpolator* curve : {curve1_, curve2_})
        if (curve)
            curve->retain();
}

MCrossFadeCommand::~MCrossFadeCommand()
{
    releaseCurve(curve1_);
    releaseCurve(curve2_);
}

void MCrossFadeCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    commands::collect(events, first_);
    commands::collect(events, second_);
}

void MCrossFadeCommand::execute()
{
    audiocommand::WriteScope scope(first_ && second_ ? node_ : nullptr);
    if (!scope) {
        setFlag(kChanged, false);
        return;
    }
    // Read before the crossfade is attached, as it replaces both fades. A length of 0 later stands
    // for no fade.
    fadeOutLength_ = first_->getFadeOutLength();
    fadeInLength_ = second_->getFadeInLength();
    auto* crossfade = new MCrossFade(second_);
    // The crossfade gets clones, so a later change to its curves leaves the command's alone.
    // Without a curve the crossfade's default stays.
    if (curve1_)
        crossfade->setLeftCurve(cloneCurve(curve1_));
    if (curve2_)
        crossfade->setRightCurve(cloneCurve(curve2_));
    first_->setCrossFade(crossfade);
    // Both events are reported, because the crossfade changes the end of one and the beginning of
    // the other.
    notify(node_, first_, true);
    notify(node_, second_, true);
    crossfade->markDirty();
    crossfade->scheduleUpdate();
    crossfade->release(); // the first event holds it
}

void MCrossFadeCommand::undo()
{
    audiocommand::WriteScope scope(first_ && second_ ? node_ : nullptr);
    if (!scope)
        return;
    // The curves are taken while the crossfade is still attached; detaching it may destroy it and
    // them with it.
    if (MCrossFade* crossfade = first_->getCrossFade()) {
        keepCurve(curve1_, crossfade->getLeftCurve());
        keepCurve(curve2_, crossfade->getRightCurve());
    }
    // Detached before the plain fades are restored, since it stands in the place of both. With
    // saved lengths of 0.25 and 0, the first event gets a fade-out of 0.25 and the second no
    // fade-in.
    first_->setCrossFade(nullptr);
    // A side that had no fade gets none back, so that undo leaves the event as it was.
    if (fadeOutLength_ > 0.0)
        first_->setFadeOutLength(fadeOutLength_);
    else
        first_->setFadeOut(nullptr);
    if (fadeInLength_ > 0.0)
        second_->setFadeInLength(fadeInLength_);
    else
        second_->setFadeIn(nullptr);
    notify(node_, first_, true);
    notify(node_, second_, true);
}

// ---- Crossfade removal

MCrossFadeRemoveCommand::MCrossFadeRemoveCommand(const MCrossFadeRemoveCommand& other)
    : MCommand(other), saved_(other.saved_), first_(other.first_), node_(other.node_)
{
    if (saved_)
        saved_->retain();
}

MCrossFadeRemoveCommand::~MCrossFadeRemoveCommand()
{
    if (saved_)
        saved_->release();
}

void MCrossFadeRemoveCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    commands::collect(events, first_);
    // After execute the event no longer has the crossfade, so the kept one is asked; before it, or
    // after undo, the event's own. The second event is thus found in either state.
    MCrossFade* crossfade = saved_ ? saved_ : (first_ ? first_->getCrossFade() : nullptr);
    if (MFadeTarget* second = crossfade ? crossfade->getPartner() : nullptr)
        commands::collect(events, second->getFadeEvent());
}

void MCrossFadeRemoveCommand::execute()
{
    audiocommand::WriteScope scope(first_ ? node_ : nullptr);
    // The event is only asked once the scope holds, so a null crossfade stands for no event, no
    // access and no crossfade alike.
    MCrossFade* crossfade = scope ? first_->getCrossFade() : nullptr;
    if (!crossfade) {
        setFlag(kChanged, false);
        return;
    }
    // Keeps the crossfade alive when the event lets go of it. It comes before the release of
    // saved_, which matters if both are the same object.
    crossfade->retain();
    if (saved_)
        saved_->release();
    saved_ = crossfade;
    first_->setCrossFade(nullptr);
    notify(node_, first_, true);
    // The second event is reached through the crossfade, as the first event no longer leads to it.
    if (MFadeTarget* second = crossfade->getPartner())
        notify(node_, second->getFadeEvent(), true);
}

void MCrossFadeRemoveCommand::undo()
{
    if (!saved_ || !first_)
        return;
    audiocommand::WriteScope scope(node_);
    if (!scope)
        return;
    // The event takes a reference of its own here, unlike with a plain fade, so the command's is
    // released below.
    first_->setCrossFade(saved_);
    notify(node_, first_, true);
    if (MFadeTarget* second = saved_->getPartner())
        notify(node_, second->getFadeEvent(), true);
    // Released only after the partner has been read from it.
    saved_->release();
    saved_ = nullptr;
}

// ---- Crossfade pass

void MCrossFadePassCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    commands::collect(events, from_);
    commands::collect(events, to_);
}

void MCrossFadePassCommand::execute()
{
    audiocommand::WriteScope scope(from_ && to_ ? node_ : nullptr);
    MCrossFade* crossfade = scope ? from_->getCrossFade() : nullptr;
    if (!crossfade) {
        setFlag(kChanged, false);
        return;
    }
    // Between the two calls below neither event holds the crossfade; this reference bridges the
    // gap.
    crossfade->retain();
    from_->setCrossFade(nullptr);
    to_->setCrossFade(crossfade);
    // The receiving event holds the crossfade by now, so it can still be asked for its partner
    // below.
    crossfade->release();
    notify(node_, from_, true);
    notify(node_, to_, true);
    if (MFadeTarget* second = crossfade->getPartner())
        notify(node_, second->getFadeEvent(), true);
    // Turns the command round for the next run: after a move from A to B it describes the move
    // from B to A, which is what undo executes.
    std::swap(from_, to_);
}

// ---- Crossfade link

void MCrossFadeLinkCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    commands::collect(events, first_);
    // The crossfade's present partner and other_ trade places on execute, so the same two events
    // are collected before and after it.
    if (MAudioEvent* second = first_ ? first_->getCrossFadeNext() : nullptr)
        commands::collect(events, second);
    commands::collect(events, other_);
}

void MCrossFadeLinkCommand::execute()
{
    audiocommand::WriteScope scope(first_ ? node_ : nullptr);
    MCrossFade* crossfade = scope ? first_->getCrossFade() : nullptr;
    if (!crossfade) {
        setFlag(kChanged, false);
        return;
    }
    crossfade->retain();
    // Taken off while its partner changes, so that the first event attaches it again with the new
    // second event already in place.
    first_->setCrossFade(nullptr);
    // Null when the crossfade has no partner or one that is not an audio event; the notification
    // and the release below allow for that.
    MAudioEvent* old = dynamic_cast<MAudioEvent*>(crossfade->getPartner());
    // Keeps the old second event alive until the command holds it.
    if (old)
        old->retain();
    crossfade->setPartner(other_);
    first_->setCrossFade(crossfade);
    crossfade->release();
    notify(node_, first_, true);
    notify(node_, old, true);
    notify(node_, other_, true);
    // The former partner becomes the one to set next, so a second run restores it.
    other_ = old;
    if (old)
        old->release();
}

// ---- Crossfade curves

MCrossfadeCurveCommand::MCrossfadeCurveCommand(const MCrossfadeCurveCommand& other)
    : MCommand(other), event_(other.event_), curve1_(other.curve1_), curve2_(other.curve2_)
{
    for (MInterpolator* curve : {curve1_, curve2_})
        if (curve)
            curve->retain();
}

MCrossfadeCurveCommand::~MCrossfadeCurveCommand()
{
    releaseCurve(curve1_);
    releaseCurve(curve2_);
}

void MCrossfadeCurveCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    // This command stores no node and takes the parent of its event instead, here and in execute.
    if (event_)
        commands::collect(nodes, event_->getParentNode());
    commands::collect(events, event_);
    if (MAudioEvent* second = event_ ? event_->getCrossFadeNext() : nullptr)
        commands::collect(events, second);
}

void MCrossfadeCurveCommand::execute()
{
    setFlag(kChanged, false);
    MCrossFade* crossfade = event_ ? event_->getCrossFade() : nullptr;
    // Both sides are exchanged or neither is. With one curve missing, the command would end up
    // holding a null and its undo would stop at this same test.
    if (!crossfade || !crossfade->getLeftCurve() || !crossfade->getRightCurve() || !curve1_ || !curve2_)
        return;
    MDataNode* node = event_->getParentNode();
    audiocommand::WriteScope scope(node);
    if (!scope)
        return;
    MInterpolator* left = crossfade->getLeftCurve();
    MInterpolator* right = crossfade->getRightCurve();
    // Both old curves are retained before the setters run, because the crossfade drops its
    // references to them there.
    left->retain();
    right->retain();
    crossfade->setLeftCurve(curve1_);
    crossfade->setRightCurve(curve2_);
    // The crossfade took over the references to the new curves, so these are overwritten without a
    // release; the old ones bring the references retained above.
    curve1_ = left;
    curve2_ = right;
    crossfade->markDirty();
    setFlag(kChanged, true);
    notify(node, event_, true);
}

// Registers the concrete commands with MCommand as parent, even those with a shared base between,
// because those bases are abstract and declare no class record. The instance function makes an
// object without arguments, so a class listed here must keep its default constructor.
void registerFadeCommandClasses()
{
    registerClass<MFadeInLengthCommand>(MCommand::classRecord(), &createDefaultInstance<MFadeInLengthCommand>);
    registerClass<MFadeOutLengthCommand>(MCommand::classRecord(), &createDefaultInstance<MFadeOutLengthCommand>);
    registerClass<MFadeInCurveCommand>(MCommand::classRecord(), &createDefaultInstance<MFadeInCurveCommand>);
    registerClass<MFadeOutCurveCommand>(MCommand::classRecord(), &createDefaultInstance<MFadeOutCurveCommand>);
    registerClass<MFadeInRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MFadeInRemoveCommand>);
    registerClass<MFadeOutRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MFadeOutRemoveCommand>);
    registerClass<MCrossFadeCommand>(MCommand::classRecord(), &createDefaultInstance<MCrossFadeCommand>);
    registerClass<MCrossFadeRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MCrossFadeRemoveCommand>);
    registerClass<MCrossFadePassCommand>(MCommand::classRecord(), &createDefaultInstance<MCrossFadePassCommand>);
    registerClass<MCrossFadeLinkCommand>(MCommand::classRecord(), &createDefaultInstance<MCrossFadeLinkCommand>);
    registerClass<MCrossfadeCurveCommand>(MCommand::classRecord(), &createDefaultInstance<MCrossfadeCurveCommand>);
}

} // namespace lumetra
