/*
 * Turns edits of a part's info-line values into commands and writes the model's state back into
 * those values. findValue makes each value on first request and caches it, with the controller as
 * owner and a tag that refresh matches; createInfoControl puts controls on the same values. A
 * changed value arrives at update, which compares it with the part and, mute aside, hands a
 * command to perform only when something differs. A model change arrives at the same update and
 * ends in refresh, which skips values nobody has asked for. The MIDI subclass handles its
 * transpose first and passes everything else on to these paths.
 */
#include "project/trackpanels/MPartController.h"

#include "editors/eventframework/EventControllerSupport.h"

#include <algorithm>
#include <cstring>

#include "editors/eventframework/MLockValue.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra {

using namespace eventcontrols;

// --- MPartController ------------------------------------------------------------------------

namespace {
// Filled by position, so the order must follow MPlacementTags: two swapped tags would still
// compile. Controllers keep a pointer to this table, which is why it needs static storage.
constexpr MPlacementTags kPartTags{MPartController::kNameTag,   MPartController::kStartTag,
                                   MPartController::kEndTag,    MPartController::kLengthTag,
                                   MPartController::kOffsetTag, MPartController::kMutedTag,
                                   MPartController::kLockedTag, MPartController::kAllTag,
                                   "Rename Part"};
} // namespace

// Even a controller without an event needs a table, since findValue and refresh dereference tags_
// unchecked.
MPartController::MPartController() : tags_(&kPartTags) { retainContext(); }

MPartController::MPartController(MEvent* event, MContext* context) : MPartController(event, context, kPartTags) {}

// The table is kept by address and not copied, so the caller's tags must outlive the controller.
MPartController::MPartController(MEvent* event, MContext* context, const MPlacementTags& tags)
    : MEventController(event, context), tags_(&tags)
{
    retainContext();
}

MPartController::~MPartController()
{
    drop(name_);
    drop(start_);
    drop(end_);
    drop(length_);
    drop(offset_);
    drop(muted_);
    drop(locked_);
}

// Gives null for an object that is not a part, so the cast holds. The controller starts without a
// context; while it has none, isTrackLocked reports a lock and refresh disables every field.
CmObject* MPartController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MPartEvent"))
        return nullptr;
    return new MPartController(static_cast<MEvent*>(object), nullptr);
}

MEvent* MPartController::getPart() const { return getEvent(); }

MDataNode* MPartController::getNode() const
{
    return getContext() ? getContext()->getNode() : nullptr;
}

// The context's root comes first, and the event's own is the fallback when there is no context or
// it has no root. The result is null when there is neither a root in the context nor an event.
MRoot* MPartController::getRoot() const
{
    if (getContext() && getContext()->getRoot())
        return getContext()->getRoot();
    return getEvent() ? getEvent()->getRoot() : nullptr;
}

bool MPartController::isTrackLocked() const
{
    MEvent* track = getContext() ? getContext()->getTrackEvent() : nullptr;
    return !track || track->isLocked();
}

// Each name leads to one cached value, so repeated calls give the same object and every control
// made for it shares it. A value that exists already is brought up to date again on each call.
UValue* MPartController::findValue(const char* name)
{
    MEvent* event = getEvent();
    UValue* made = nullptr;
    int32_t tag = 0;
    if (named(name, "name")) {
        if (!name_)
            name_ = owned(new UStringValue(""), this, tags_->name);
        made = name_;
        tag = tags_->name;
    } else if (named(name, "start")) {
        if (!start_)
            start_ = owned(new TTimeValue(gSecondsDomain, true), this, tags_->start);
        made = start_;
        tag = tags_->start;
    } else if (named(name, "end")) {
        if (!end_)
            end_ = owned(new TTimeValue(gSecondsDomain, true), this, tags_->end);
        made = end_;
        tag = tags_->end;
    } else if (named(name, "length")) {
        if (!length_)
            length_ = owned(new MRelativeTimeValue(event, getContext(), MRelativeTimeValue::kFromStart, true), this,
                            tags_->length);
        made = length_;
        tag = tags_->length;
    } else if (named(name, "offset")) {
        if (!offset_)
            offset_ = owned(new MRelativeTimeValue(event, getContext(), MRelativeTimeValue::kBeforeStart, true),
                            this, tags_->offset);
        made = offset_;
        tag = tags_->offset;
    } else if (named(name, "muted")) {
        if (!muted_) {
            // The place in the list is the value: 0 is "-" and 1 is muted. refresh writes these
            // numbers and update reads anything but 0 as muted, so the order of the entries
            // matters.
            const char* entries[] = {"-", tr("Muted"), nullptr};
            muted_ = owned(new UStringListValue(entries), this, tags_->muted);
        }
        made = muted_;
        tag = tags_->muted;
    } else if (named(name, "locked")) {
        if (!locked_)
            locked_ = owned(new MLockValue(true), this, tags_->locked);
        made = locked_;
        tag = tags_->locked;
    }
    // Only the value asked for is written, by its tag, so the other fields keep what they show. An
    // unknown name leaves this null and touches nothing.
    if (made)
        refresh(tag);
    return made;
}

const char* MPartController::getInfoTitle(int32_t index)
{
    static const char* const titles[kFieldCount] = {"Name", "Start Position", "End", "Length",
                                                    "Offset", "Mute",           "Lock"};
    return index >= 0 && index < kFieldCount ? tr(titles[index]) : nullptr;
}

UView* MPartController::createInfoControl(int32_t index)
{
    switch (index) {
    case 0:
        return new UTextEdit(kControlFrame, kPlainStyle, findValue("name"), nullptr, 0);
    case 1:
        // Called for its effect of making and filling start_. The member is then passed on because
        // it has the time type, while findValue returns a plain UValue; the end field does the
        // same.
        findValue("start");
        return new TTimeControl(kControlFrame, kPlainStyle, start_, nullptr, 0);
    case 2:
        findValue("end");
        return new TTimeControl(kControlFrame, kPlainStyle, end_, nullptr, 0);
    case 3:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("length"), nullptr, 0);
    case 4:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("offset"), nullptr, 0);
    case 5:
        return new UOptionToggle(kControlFrame, kPlainStyle, findValue("muted"), nullptr, 0);
    case 6:
        return new UOptionMenu(kControlFrame, kMenuStyle, findValue("locked"), nullptr, 0);
    default:
        return nullptr;
    }
}

// Each block needs its value to exist and its tag, or the all tag, to be given. A missing part
// empties the name and clears the mute, while times, length, offset and lock keep what they last
// showed, disabled.
void MPartController::refresh(int32_t tag)
{
    MEvent* part = getPart();
    MContext* context = getContext();
    const bool trackLocked = isTrackLocked();
    const bool all = tag == tags_->all;
    // True only with a part, an unlocked track and the given lock flag clear on the part. Start
    // and offset follow the position lock, end and length the size lock, name and mute the other
    // lock.
    auto unlessFlag = [&](uint16_t flag) { return part && !trackLocked && !part->hasFlag(flag); };

    if (name_ && (all || tag == tags_->name)) {
        name_->setText(part && part->getName() ? part->getName() : "");
        name_->setEnabled(unlessFlag(MEvent::kOtherLocked));
    }
    // Start and end are shown in global seconds, so both need the context for the conversion and
    // are disabled without it.
    if (start_ && (all || tag == tags_->start)) {
        if (part && context)
            start_->setTimeClamped(TTime(gSecondsDomain, context->eventStartToGlobal(part)));
        start_->setEnabled(context && unlessFlag(MEvent::kPositionLocked));
    }
    if (end_ && (all || tag == tags_->end)) {
        if (part && context)
            end_->setTimeClamped(TTime(gSecondsDomain, context->eventEndToGlobal(part)));
        end_->setEnabled(context && unlessFlag(MEvent::kSizeLocked));
    }
    // Length and offset are written in the part's own units, so unlike start and end they need no
    // conversion through the context.
    if (length_ && (all || tag == tags_->length)) {
        if (part)
            length_->setTimeValue(part->getLength());
        length_->setEnabled(unlessFlag(MEvent::kSizeLocked));
    }
    if (offset_ && (all || tag == tags_->offset)) {
        if (part)
            offset_->setTimeValue(part->getOffset());
        offset_->setEnabled(unlessFlag(MEvent::kPositionLocked));
    }
    if (muted_ && (all || tag == tags_->muted)) {
        muted_->setValue(part && part->isMuted() ? 1 : 0);
        muted_->setEnabled(unlessFlag(MEvent::kOtherLocked));
    }
    // The part's own locks do not count here. If they disabled this field too, a locked part could
    // not be unlocked through it.
    if (locked_ && (all || tag == tags_->locked)) {
        if (part)
            locked_->setFromEvent(*part);
        locked_->setEnabled(part && !trackLocked);
    }
}

// Takes over the caller's reference: the command is released here, so a caller must not touch it
// afterwards. Null is accepted and does nothing.
void MPartController::perform(MCommand* command, const char* description)
{
    if (!command)
        return;
    command->perform(tr(description), getRoot());
    command->release();
}

// Expects a part and a context, which update has checked before it calls this, as for the end and
// the length.
void MPartController::editStart()
{
    MEvent* part = getPart();
    MContext* context = getContext();
    // Entries before zero become zero. With the part at 0.0, typing -2 gives 0.0, which equals the
    // present start, so no command is made and refresh replaces the -2 in the field.
    const double wanted = std::max(0.0, start_->getTime().convertInto(gSecondsDomain));
    if (wanted == context->eventStartToGlobal(part)) {
        refresh(tags_->start);
        return;
    }
    // The typed time is global, but the command takes a position local to the part's node. The
    // part's present priority goes along with the new position.
    perform(new MMoveInsideCommand(part, getNode(), context->globalToLocalAt(part, wanted), part->getPriority()),
            "Move Events");
}

// Works in global seconds throughout and converts only the final end for the command. The limits
// come from the part and its context at the time of the edit.
void MPartController::editEnd()
{
    MEvent* part = getPart();
    MContext* context = getContext();
    double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
    part->getSizeLimits(*context, 1, earliestStart, latestStart, earliestEnd, latestEnd);
    // An end at or before the start is refused before the limits could pull it after it.
    const double typed = end_->getTime().convertInto(gSecondsDomain);
    // std::clamp needs its lower bound not to exceed the upper one, and the limits can cross. With
    // an earliest end of 4.0 and a latest of 3.5, both bounds become 3.5 and so does the result.
    const double wanted = std::clamp(typed, std::min(earliestEnd, latestEnd), latestEnd);
    // With a start at 2.0 and an earliest end of 2.1, typing 2.05 gives 2.1, but typing 1.5 is
    // refused and the field returns to the part's end. An end that comes out unchanged makes no
    // undo step either.
    if (typed <= context->eventStartToGlobal(part) || wanted == context->eventEndToGlobal(part)) {
        refresh(tags_->end);
        return;
    }
    perform(new MSizeEndCommand(part, *context, context->globalToLocal(wanted)), "Size Events");
}

// The limits are global end positions while a length is in the part's units, so they are first
// made into durations from the start and then converted.
void MPartController::editLength()
{
    MEvent* part = getPart();
    MContext* context = getContext();
    double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
    part->getSizeLimits(*context, 1, earliestStart, latestStart, earliestEnd, latestEnd);
    const double start = context->eventStartToGlobal(part);
    // With a start at 10.0 and ends allowed from 10.5 to 14.0, the global durations are 0.5 and
    // 4.0. These are converted for this part before anything is compared with the typed length.
    const double shortest = context->globalToEventDuration(part, earliestEnd - start);
    const double longest = context->globalToEventDuration(part, latestEnd - start);
    // What is typed is judged before the limits pull it up: the shortest end less the start
    // can come out a rounding above the shortest length.
    const double typed = length_->getTimeValue();
    const double wanted = std::clamp(typed, std::min(shortest, longest), longest);
    // Three cases put the old length back: an entry that is too short, one that changes nothing,
    // and limits that leave no room for a long enough part. The last is why the clamped length is
    // tested as well as the typed one.
    if (typed <= kShortestLength || wanted == part->getLength() || wanted <= kShortestLength) {
        refresh(tags_->length);
        return;
    }
    perform(new MLengthCommand(part, getNode(), wanted), "Size Events");
}

bool MPartController::isPlacementValue(CmObject* sender) const
{
    return sender && (sender == name_ || sender == start_ || sender == end_ || sender == length_ ||
                      sender == offset_ || sender == muted_ || sender == locked_);
}

// Handles both directions. Model changes are tested first and only refresh the fields; edits of
// the controller's own values follow, and any other sender goes to the base class.
void MPartController::update(CmObject* sender, int32_t hint)
{
    if (isModelChange(sender)) {
        refresh(tags_->all);
        return;
    }
    MEvent* part = getPart();
    // The null test is needed because fields nobody has asked for are null too, and a null sender
    // would otherwise match one of them.
    const bool ours = sender && (sender == name_ || sender == start_ || sender == end_ || sender == length_ ||
                                 sender == offset_ || sender == muted_ || sender == locked_);
    if (!ours) {
        MEventController::update(sender, hint);
        return;
    }
    // Without a part and its context there is nothing to change: the field shows what it
    // showed.
    if (!part || !getContext()) {
        refresh(tags_->all);
        return;
    }
    if (sender == name_) {
        const char* text = name_->getText().text();
        // A part without a name counts as one with an empty name, so leaving the field empty makes
        // no undo step.
        const char* now = part->getName() ? part->getName() : "";
        if (std::strcmp(text ? text : "", now) != 0)
            perform(MRenameCommand::undoable(part, text ? text : "", getNode()), tags_->renameDescription);
    } else if (sender == start_) {
        editStart();
    } else if (sender == end_) {
        editEnd();
    } else if (sender == length_) {
        editLength();
    } else if (sender == muted_) {
        // Executed directly instead of through perform, which keeps it out of the undo history.
        // The reference from new is therefore released here.
        auto* mute = new MMuteCommand(part, getNode(), muted_->getValue() != 0);
        mute->executeNow();
        mute->release();
        // What a mute disables follows at once.
        refresh(tags_->all);
    } else if (sender == offset_) {
        // limitOffset is virtual, so a subclass may change the entry. If an override caps it at 3
        // and the part already has 3, typing 5 comes back as 3: no command is made, and refresh
        // replaces the 5.
        const double offset = limitOffset(offset_->getTimeValue());
        if (offset != part->getOffset())
            perform(new MOffsetCommand(part, getNode(), offset), "Set Offset");
        else
            refresh(tags_->offset);
    } else if (sender == locked_) {
        // The value is a mask of locks, compared with the mask the part has now. Only a mask of 0
        // is called an unlock in the history; any other change, even one that lifts some of the
        // locks, is called a lock.
        const int32_t mask = locked_->getValue();
        if (mask != MEditLockCommand::getLockMask(part))
            perform(new MEditLockCommand(part, getNode(), int16_t(mask)), mask != 0 ? "Lock Event" : "Unlock Event");
    }
}

// --- PMidiPartController --------------------------------------------------------------------

PMidiPartController::~PMidiPartController() { drop(transpose_); }

CmObject* PMidiPartController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MMidiPartEvent"))
        return nullptr;
    return new PMidiPartController(static_cast<MEvent*>(object), nullptr);
}

// Unlike the placement values, the transpose is read from the part only when it is made. Later
// calls return it as it is, and update keeps it current when the model changes.
UValue* PMidiPartController::findValue(const char* name)
{
    if (!named(name, "transpose"))
        return MPartController::findValue(name);
    if (!transpose_) {
        transpose_ = new UIntValue(-kTransposeLimit, kTransposeLimit);
        transpose_->setWheelSteps(true);
        transpose_->setOwner(this, kTransposeTag);
        MEvent* event = getEvent();
        if (event && event->isA("MMidiPartEvent"))
            transpose_->setValue(static_cast<MMidiPartEvent*>(event)->getTranspose());
    }
    return transpose_;
}

// The transpose takes the last index, 7, just after the inherited fields 0 to 6. Other indexes go
// to the part controller, which gives null outside its own range.
const char* PMidiPartController::getInfoTitle(int32_t index)
{
    return index == kFieldCount - 1 ? tr("Transpose") : MPartController::getInfoTitle(index);
}

UView* PMidiPartController::createInfoControl(int32_t index)
{
    if (index != kFieldCount - 1)
        return MPartController::createInfoControl(index);
    return new UValueBox(kControlFrame, kTransposeStyle, findValue("transpose"), nullptr, 0);
}

// refresh knows nothing of the transpose, so a model change is handled in two steps: the transpose
// is written here and the base class then refreshes the placement values.
void PMidiPartController::update(CmObject* sender, int32_t hint)
{
    MEvent* event = getEvent();
    auto* part = event && event->isA("MMidiPartEvent") ? static_cast<MMidiPartEvent*>(event) : nullptr;
    if (isModelChange(sender)) {
        if (transpose_ && part)
            transpose_->setValue(part->getTranspose());
        MPartController::update(sender, hint);
        return;
    }
    if (!sender || sender != transpose_) {
        MPartController::update(sender, hint);
        return;
    }
    // Setting the transpose the part already has, such as -12 on a part at -12, makes no command
    // and no undo step.
    if (!part || transpose_->getValue() == part->getTranspose())
        return;
    MDataNode* node = getContext() ? getContext()->getNode() : nullptr;
    perform(new MMidiPartTransposeCommand(part, node, int16_t(transpose_->getValue())), "Transpose Part");
}

namespace {

// Ties each event class name to the function that makes its controller, under the shared event
// controller category.
bool registerPartControllerComponents()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MPartEvent", 1,
                                         &MPartController::createForEvent);
    FComponentManager::registerComponent(MEventController::kCategory, "MMidiPartEvent", 1,
                                         &PMidiPartController::createForEvent);
    return true;
}

} // namespace

// For subclasses whose offset must stay inside the event's source. Without an event, a context or
// limits, only the floor of 0 applies.
double MPartController::limitOffsetToValueLimits(double offset) const
{
    MEvent* event = getPart();
    MContext* context = getContext();
    double lowest = 0.0, highest = 0.0;
    if (!event || !context || !event->getValueLimits(*context, lowest, highest))
        return std::max(0.0, offset);
    // The limits are global durations; the offset is in the event's units.
    const double most = std::max(0.0, context->globalToEventDuration(event, highest));
    // If the converted limit is 3.0, an offset of 5.0 becomes 3.0 and -1.0 becomes 0.0. A negative
    // limit has been raised to 0.0 above, which keeps the bounds in order for std::clamp and
    // leaves 0.0 as the only result.
    return std::clamp(offset, 0.0, most);
}

void registerPartControllerClasses()
{
    registerClass<MPartController>(MEventController::classRecord(), &createDefaultInstance<MPartController>);
    registerClass<PMidiPartController>(MPartController::classRecord(), &createDefaultInstance<PMidiPartController>);
    // A static local is constructed once, so calling this function again does not make a second
    // initializer.
    static FInitializer start(&registerPartControllerComponents, "MPartController");
}

} // namespace lumetra
