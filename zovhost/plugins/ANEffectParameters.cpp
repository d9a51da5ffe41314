// The parameter face of an effect instance: its tags, the value objects handed out for
// them, the reactions to their changes, and automation recording and playback.

#include <cstdio>
#include <cstring>
#include <mutex>

#include "devices/core/PDeviceAutomation.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "model/playback/PParamEvent.h"
#include "platform/ui/Events.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/ZOVParamValue.h"

namespace lumetra {

namespace {

// Raised while a program change is carried out and recorded. setProgramRecorded returns at once
// when it is up, and update skips the program change for an insert's list, so a list change caused
// by the first one is not sent and recorded again. As it is shared, a change in one instance also
// holds back these paths in the others.
bool gProgramGuard = false; // one for all instances, see update

// Raises the shared flag for its lifetime.
class ProgramGuard {
public:
    // The flag is no counter: the end of an inner guard would lower it while an outer one still
    // lives. Test gProgramGuard before creating a guard, as both users do.
    ProgramGuard() { gProgramGuard = true; }
    ~ProgramGuard() { gProgramGuard = false; }
    ProgramGuard(const ProgramGuard&) = delete;
    ProgramGuard& operator=(const ProgramGuard&) = delete;
};

UTranslatedString gWriteTitle{"Write Enable"};
UTranslatedString gReadTitle{"Read Enable"};

UValue* writeEnableOf(PDeviceNode& node) { return node.getWriteEnableValue(); }
UValue* readEnableOf(PDeviceNode& node) { return node.getReadEnableValue(); }

// The rows keep the addresses of the titles and of the two wrapper functions, so these need static
// lifetime. parameterQuery passes the row count as a literal 2 in two places; a new row means
// changing both.
const PParameterEntry kSwitches[] = {
    {PDeviceNode::kWriteEnableTag, &writeEnableOf, "writeEnable", &gWriteTitle, nullptr, 0, 0},
    {PDeviceNode::kReadEnableTag, &readEnableOf, "readEnable", &gReadTitle, nullptr, 0, 0},
};

} // namespace

// Null when there is no mixer, and possibly when the mixer has no node for the channel, so callers
// check the result.
PDeviceNode* ANEffect::channelNode() const
{
    return ANEffect::getMixer() != nullptr ? ANEffect::getMixer()->getChannelNode(getChannel()) : nullptr;
}

// The 8 covers the seven fixed tags and the program list that getParameterTagAt puts before the
// parameters.
int32_t ANEffect::getParameterCount() { return getNumParams() + 8; }

// Indexes 0 to 6 are the fixed tags, 7 is the program list and 8 is parameter 0. An insert reports
// the last two groups inside its slot's block: index 10 is base + 3, which mapInsertTag turns back
// into parameter 2. Outside the range the result is -1.
int32_t ANEffect::getParameterTagAt(int32_t index)
{
    static constexpr int32_t kFixed[] = {kWriteEnableTag, kReadEnableTag, kNextProgramTag, kPreviousProgramTag,
                                         kOnOffTag,       kProgramNameTag, kEditorTag};
    const bool insert = getKind() == kInsertEffectKind;
    const int32_t base = kInsertBlockFirst + kInsertBlockSize * getSlot();
    if (index >= 0 && index < 7)
        return kFixed[index];
    if (index == 7)
        return insert ? base : kProgramListTag;
    if (index >= 8 && index < getParameterCount())
        return insert ? base + 1 + (index - 8) : kFirstParameterTag + (index - 8);
    return -1;
}

// Turns an insert's block tag into the plain tag, so later code handles one numbering. Offset 0 is
// the program list and offset 3 becomes kFirstParameterTag + 2, parameter 2. The slot number is
// lost in the modulo. Tags outside the blocks, and tags of other kinds of effect, come back
// unchanged.
int32_t ANEffect::mapInsertTag(int32_t tag) const
{
    if (getKind() != kInsertEffectKind || tag < kInsertBlockFirst || tag > kInsertBlockLast)
        return tag;
    const int32_t offset = (tag - kInsertBlockFirst) % kInsertBlockSize;
    return offset == 0 ? kProgramListTag : kFirstParameterTag - 1 + offset;
}

// A maxLength of zero or less means no limit. For a tag with no name here the text is still
// overwritten with a placeholder, so callers must look at the returned bool.
bool ANEffect::getParameterNameLimited(int32_t tag, CmStr& text, int32_t maxLength)
{
    tag = mapInsertTag(tag);
    if (tag == kProgramListTag) {
        text = "Program";
        return true;
    }
    if (tag >= kFirstParameterTag && tag - kFirstParameterTag < getNumParams()) {
        std::string name;
        getParamName(tag - kFirstParameterTag, name);
        if (maxLength > 0 && name.size() > size_t(maxLength))
            name.resize(size_t(maxLength));
        text = name.c_str();
        return true;
    }
    text = "notImplemented";
    return false;
}

bool ANEffect::isParameterAutomatable(int32_t tag)
{
    // Mapped first, so an insert's block tags get the same answer as the plain ones.
    tag = mapInsertTag(tag);
    return tag == kProgramListTag || tag >= kFirstParameterTag;
}

intptr_t ANEffect::parameterQuery(int32_t kind, int32_t tag, const char* name)
{
    if (kind == kQueryCount)
        return 2;
    return handleRequest(this, kind, tag, name, kSwitches, 2);
}

void ANEffect::own(UValue* value, int32_t tag)
{
    if (value != nullptr)
        value->setOwner(this, tag);
}

// The value is entered in paramValues_, where findParamValue and refreshParamValues look for it.
// Callers search by tag first, otherwise one tag would get two value objects.
ZOVParamValue* ANEffect::makeParamValue(int32_t index, int32_t tag, CmObject* owner)
{
    auto* value = new ZOVParamValue(this, index);
    value->setOwner(owner, tag);
    paramValues_.push_back(value);
    return value;
}

ZOVParamValue* ANEffect::findParamValue(int32_t tag) const
{
    for (ZOVParamValue* value : paramValues_)
        if (value->getTag() == tag)
            return value;
    return nullptr;
}

// Finds or creates the value object for a tag. Values held by the mixer or the rack come before
// the instance's own, so that both sides work on one object. The instance's own values are created
// on first request and kept for later ones. Null means that the tag has no value here, or that a
// block tag was asked for without a channel.
UValue* ANEffect::getValueForTag(int32_t tag)
{
    UStringListValue* list = programList();
    ANEffectMixer* mixer = ANEffect::getMixer();
    const int32_t kind = getKind();
    const int32_t slot = getSlot();
    switch (tag) {
    case kOnOffTag: {
        UValue* shared = nullptr;
        // The tag is a base plus the slot: an insert in slot 2 uses 5032 and a master effect in
        // slot 1 uses 5015. Master slots from 2 up and send slots from 4 up fall through to
        // onOffValue_.
        if (mixer != nullptr && kind == kInsertEffectKind)
            shared = mixer->getChannelValue(getChannel(), 5030 + slot);
        else if (mixer != nullptr && kind == kMasterEffectKind && slot < 2)
            shared = mixer->getMixerValue(5014 + slot);
        else if (mixer != nullptr && kind == kSendEffectKind && slot < 4)
            shared = mixer->getMixerValue(5018 + slot);
        if (shared != nullptr)
            return shared;
        if (onOffValue_ == nullptr)
            onOffValue_ = new UValue;
        own(onOffValue_, tag);
        return onOffValue_;
    }
    case kNextProgramTag:
    case kPreviousProgramTag: {
        // A reference to the member pointer, so the creation below fills whichever of the two
        // buttons was asked for.
        UValue*& button = tag == kNextProgramTag ? nextValue_ : previousValue_;
        if (button == nullptr)
            button = new UValue;
        own(button, tag);
        return button;
    }
    case kProgramNameTag:
        // The plug-in's program name is read here only at creation; update writes later changes
        // into the same object.
        if (programNameValue_ == nullptr) {
            std::string name;
            getProgramName(name);
            programNameValue_ = new UStringValue(name.c_str());
        }
        own(programNameValue_, tag);
        return programNameValue_;
    case kProgramListTag:
        // An insert's list carries the first tag of its slot's block, which is the tag update and
        // the channel's automation expect for it.
        own(list, kind == kInsertEffectKind ? kInsertBlockFirst + kInsertBlockSize * slot : tag);
        return list;
    case kEditorTag: {
        UValue* shared = nullptr;
        if (mixer != nullptr && kind == kInsertEffectKind)
            shared = mixer->getChannelValue(getChannel(), 5034 + slot);
        else if (kind == kInstrumentKind && getInstrumentRack() != nullptr)
            shared = getInstrumentRack()->getEditorValue(this);
        if (shared != nullptr)
            return shared;
        if (editorValue_ == nullptr)
            editorValue_ = new UValue;
        own(editorValue_, tag);
        return editorValue_;
    }
    case kWriteEnableTag:
    case kReadEnableTag:
        // An insert uses the switches of its channel, since its automation is also written there.
        if (kind == kInsertEffectKind && mixer != nullptr)
            return mixer->getChannelValue(getChannel(), tag);
        return tag == kWriteEnableTag ? getWriteEnableValue() : getReadEnableValue();
    default:
        break;
    }
    if (tag >= kInsertBlockFirst && tag <= kInsertBlockLast) {
        PDeviceNode* channel = channelNode();
        if (channel == nullptr)
            return nullptr;
        const int32_t offset = (tag - kInsertBlockFirst) % kInsertBlockSize;
        if (offset == 0) {
            list->setOwner(channel, tag);
            return list;
        }
        // Offset 0 is the list, so parameters start at 1: with 10 parameters, offset 10 is index 9
        // and offset 11 is refused.
        if (offset > getNumParams())
            return nullptr;
        if (ZOVParamValue* found = findParamValue(tag))
            return found;
        // Owned by the channel node rather than by this effect, matching the node under which
        // update records block tags.
        return makeParamValue(offset - 1, tag, channel);
    }
    if (tag >= kFirstParameterTag && tag - kFirstParameterTag < getNumParams()) {
        if (ZOVParamValue* found = findParamValue(tag))
            return found;
        return makeParamValue(tag - kFirstParameterTag, tag, this);
    }
    return nullptr;
}

void ANEffect::getParamName(int32_t index, std::string& text)
{
    if (index >= getNumParams()) {
        text = "Invalid";
        return;
    }
    // Zeroed, so a plug-in that writes nothing leaves an empty string instead of leftover stack
    // bytes.
    char buffer[kTextBuffer] = {};
    dispatch(effGetParamName, index, 0, buffer, 0.0f);
    text = ANEffect::takeText(buffer, sizeof buffer);
}

void ANEffect::getParamLabel(int32_t index, std::string& text)
{
    char buffer[kTextBuffer] = {};
    dispatch(effGetParamLabel, index, 0, buffer, 0.0f);
    text = ANEffect::takeText(buffer, sizeof buffer);
}

void ANEffect::getParamDisplay(int32_t index, std::string& text)
{
    char buffer[kTextBuffer] = {};
    dispatch(effGetParamDisplay, index, 0, buffer, 0.0f);
    text = ANEffect::takeText(buffer, sizeof buffer);
}

void ANEffect::refreshParamValues()
{
    for (ZOVParamValue* value : paramValues_)
        value->refresh();
}

void ANEffect::tellEditor()
{
    // The hook is optional; without it the call does nothing.
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.updateEffectParameterView != nullptr)
        hooks.updateEffectParameterView(this);
}

void ANEffect::markMixerChanged()
{
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.markMixerChanged != nullptr)
        hooks.markMixerChanged();
}

// Inserts and surround panners write into their channel's automation, other kinds into their own.
// The result can be null, and the callers here then skip recording.
PDeviceAutomation* ANEffect::getAutomationOwner()
{
    const int32_t kind = getKind();
    if (kind == kInsertEffectKind || kind == kSurroundPannerKind) {
        PDeviceNode* channel = channelNode();
        return channel != nullptr ? channel->getAutomation() : nullptr;
    }
    return getAutomation();
}

// Takes automationLock_, which is not recursive: never call this with the lock held.
bool ANEffect::isTouched(int32_t tag) const
{
    std::lock_guard<std::mutex> lock(automationLock_);
    for (UValue* value : touched_)
        if (value->getTag() == tag)
            return true;
    return false;
}

// A value a user starts to edit while automation is written: the automation's pending
// playback for it is dropped (it stops following) and it enters its editing state.
void ANEffect::touchForAutomation(UValue* value)
{
    // A value already being edited is skipped, which also keeps it from entering touched_ twice.
    if (value == nullptr || value->isEditing())
        return;
    PDeviceAutomation* owner = getAutomationOwner();
    const int32_t kind = getKind();
    PDeviceNode* switches = kind == kInsertEffectKind || kind == kSurroundPannerKind ? channelNode() : this;
    UValue* write = switches != nullptr ? switches->getWriteEnableValue() : nullptr;
    // A write switch at its minimum is off: nothing is touched, and playback goes on driving the
    // value.
    if (owner == nullptr || write == nullptr || write->getValue() == write->getMin())
        return;
    const int32_t tag = value->getTag();
    {
        std::lock_guard<std::mutex> lock(automationLock_);
        for (PEvent* event = automationQueue_.getFirstEvent(); event != nullptr;) {
            // Fetched before the unlink, because the event may be gone after its release.
            PEvent* next = event->getNextEvent();
            if (auto* param = dynamic_cast<PParamEvent*>(event); param != nullptr && param->getTag() == tag) {
                automationQueue_.unlink(event);
                // Gives back the reference that receiveAutomationEvent took when it queued the
                // event.
                event->release();
            }
            event = next;
        }
        touched_.push_back(value);
    }
    // Outside the lock: the value tells its dependents, which may ask what is touched.
    value->setEditing(true);
}

void ANEffect::endAutomationTouches()
{
    // A stop of the transport ends the touches from the timer thread.
    std::vector<UValue*> touched;
    {
        std::lock_guard<std::mutex> lock(automationLock_);
        // The swap empties touched_ under the lock, and setEditing runs after it is freed.
        // Dependents may then call isTouched without blocking on the same mutex. Once the list is
        // empty, applyAutomationValue accepts these tags again.
        touched.swap(touched_);
    }
    for (UValue* value : touched)
        value->setEditing(false);
}

void ANEffect::recordForAutomation(PDeviceNode* node, UValue* value)
{
    if (PDeviceAutomation* owner = getAutomationOwner())
        owner->recordValue(TGTransport::instance().getPlayTimeSeconds(), node, value);
}

void ANEffect::setParameterRecorded(int32_t index, float normalized)
{
    UValue* value = getValueForTag(kFirstParameterTag + index);
    if (value == nullptr)
        return;
    // Touching comes first, so queued playback for the tag is dropped before the new value is set,
    // sent to the plug-in and recorded.
    touchForAutomation(value);
    value->setNormalized(normalized);
    setParameter(index, normalized);
    recordForAutomation(this, value);
}

void ANEffect::setChannelParameterRecorded(int32_t offset, float normalized)
{
    PDeviceNode* channel = channelNode();
    if (channel == nullptr || getSlot() >= kInsertBlockSize)
        return;
    // The + 1 skips the program list at the start of the block: in slot 0, offset 2 asks for
    // kInsertBlockFirst + 3.
    UValue* value = getValueForTag(kInsertBlockFirst + kInsertBlockSize * getSlot() + offset + 1);
    if (value == nullptr)
        return;
    touchForAutomation(value);
    value->setNormalized(normalized);
    setParameter(offset, normalized);
    recordForAutomation(channel, value);
}

void ANEffect::setProgramRecorded(int32_t program)
{
    if (gProgramGuard)
        return;
    ProgramGuard guard;
    setProgram(program);
    // Without a channel node the program still changes, but nothing is recorded and the editor is
    // not told.
    if (PDeviceNode* channel = channelNode()) {
        touchForAutomation(programList());
        recordForAutomation(channel, programList());
        tellEditor();
    }
}

// Reacts to a changed value by its tag: it passes the change to the plug-in or the mixer, then
// records it where it can be automated and refreshes what depends on it. Branches return once they
// have handled a tag, so their order matters; the parameter code at the end takes what is left.
void ANEffect::update(CmObject* sender, int32_t hint)
{
    if (sender == nullptr || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    UStringListValue* list = programList();
    const int32_t tag = value->getTag();
    const int32_t numPrograms = getNumPrograms();
    if (tag == kWriteEnableTag || tag == kReadEnableTag) {
        PDeviceNode::update(sender, hint);
        return;
    }
    if (tag == kNextProgramTag || tag == kPreviousProgramTag) {
        if (value->getValue() == 0 || programNameValue_ == nullptr)
            return;
        const int32_t program = getProgram() + (tag == kNextProgramTag ? 1 : -1);
        // With 8 programs, next from 3 selects 4, while next from 7 gives 8 and is refused. The
        // name is refreshed in both cases.
        if (program >= 0 && program < numPrograms) {
            list->setValue(program);
            touchForAutomation(list);
            guardedDispatch(effSetProgram, 0, program, nullptr);
            recordForAutomation(this, list);
            tellEditor();
        }
        std::string name;
        if (getProgramName(name) >= 0)
            programNameValue_->setText(name.c_str());
        return;
    }
    if (tag == kOnOffTag) {
        if (ANEffectMixer* mixer = ANEffect::getMixer())
            mixer->setEffectActive(getKind(), getChannel(), getSlot(), value->getValue() != 0);
        return;
    }
    if (tag == kProgramNameTag && value == programNameValue_) {
        std::string text = programNameValue_->getText().text();
        if (text.empty())
            text.push_back('?');
        // The cut text is written back to the value, so the display matches what the plug-in was
        // given. An empty name has become "?" by then.
        if (text.size() > kProgramNameLength)
            text.resize(kProgramNameLength);
        setProgramName(text.c_str());
        programNameValue_->setText(text.c_str());
        const int32_t current = getProgram();
        // If the list already stands on this program, setting the same number would not change its
        // label, so the entry's text is replaced.
        if (list->getValue() != current)
            list->setValue(current);
        else
            list->replaceString(current, text.c_str());
        return;
    }
    if (tag == kProgramListTag && getKind() != kInsertEffectKind) {
        // The list's range is the programs it holds; the plug-in is asked only for one of them.
        const int32_t program = list->getValue();
        if (program >= 0 && program < numPrograms)
            guardedDispatch(effSetProgram, 0, program, nullptr);
        recordForAutomation(this, list);
        tellEditor();
        refreshProgramName();
        refreshParamValues();
        return;
    }
    if (tag == kEditorTag) {
        // Null when openEditor or getValueForTag has not yet created the instance's own value, for
        // example where the mixer or rack supplies it.
        if (editorValue_ == nullptr)
            return;
        UView* pane = getEditorPane();
        ANEffectEditorFactory* editors = getEditorFactory();
        // A value of 1 without a pane opens the editor, and 0 with a pane closes it unless command
        // is held. A value of 1 with a pane brings it to the front.
        if (pane == nullptr && value->getValue() != 0)
            openEditor(nullptr, nullptr);
        else if (pane != nullptr && value->getValue() == 0 && (heldModifiers() & ui::kCommand) != 0) {
            // Command keeps the editor open: it only comes to the front.
            editorValue_->setValue(1);
            if (editors != nullptr)
                editors->bringToFront(pane);
        } else if (pane != nullptr && value->getValue() == 0)
            closeEditorWindow();
        else if (pane != nullptr && editors != nullptr)
            editors->bringToFront(pane);
        return;
    }
    if (getKind() == kInsertEffectKind && tag == kInsertBlockFirst + kInsertBlockSize * getSlot()) {
        // With the flag up, the program is not sent or recorded again, but the name, the parameter
        // values and the mixer mark below are still brought up to date.
        if (!gProgramGuard) {
            ProgramGuard guard;
            const int32_t program = list->getValue();
            // The display is refreshed only if the range check and the dispatch both succeed.
            if (program >= 0 && program < numPrograms && guardedDispatch(effSetProgram, 0, program, nullptr))
                refreshProgramDisplay();
            if (PDeviceNode* channel = channelNode()) {
                touchForAutomation(list);
                recordForAutomation(channel, list);
            }
            tellEditor();
        }
        refreshProgramName();
        refreshParamValues();
        markMixerChanged();
        return;
    }
    const int32_t mapped = mapInsertTag(tag);
    if (mapped < kFirstParameterTag) {
        PDeviceNode::update(sender, hint); // the device node's own values (its preset choice)
        return;
    }
    setParameter(mapped - kFirstParameterTag, value->getNormalized());
    touchForAutomation(value);
    // A tag that mapping changed came from an insert's block, so it is recorded under the channel
    // node; a plain tag is recorded under this effect.
    recordForAutomation(mapped == tag ? static_cast<PDeviceNode*>(this) : channelNode(), value);
    markMixerChanged();
}

void ANEffect::applyAutomationValue(double, int32_t tag, double value)
{
    // A value the user is editing wins over playback until endAutomationTouches clears it.
    if (isTouched(tag))
        return;
    const bool inBlock = tag >= kInsertBlockFirst && tag <= kInsertBlockLast;
    // An insert's automation comes in its slot's block, everybody else's in the plain tags.
    if ((getKind() == kInsertEffectKind) != inBlock)
        return;
    const int32_t mapped = mapInsertTag(tag);
    if (mapped == kProgramListTag) {
        // The normalized value is spread over the program numbers and the fraction dropped: with 9
        // programs, 0.5 gives program 4 and 1.0 gives program 8.
        setProgram(int32_t(value * double(getNumPrograms() - 1)));
        return;
    }
    if (mapped >= kFirstParameterTag)
        setParameter(mapped - kFirstParameterTag, float(value));
}

void ANEffect::receiveAutomationEvent(CmObject* object)
{
    auto* event = dynamic_cast<PParamEvent*>(object);
    if (event == nullptr)
        return;
    // A chased event (made to restore the state at a position) applies at once.
    if (event->getChase() == 1) {
        // applyAutomationValue does not use its time argument, so -1.0 has no effect on the
        // result.
        applyAutomationValue(-1.0, event->getTag(), event->getValue());
        return;
    }
    // The queue keeps its own reference, as the caller may release the event after this returns.
    // The lock is needed because touchForAutomation walks and unlinks the same queue.
    event->retain();
    std::lock_guard<std::mutex> lock(automationLock_);
    automationQueue_.insertSorted(event);
}

} // namespace lumetra
