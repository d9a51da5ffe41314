#include "project/trackpanels/MAudioEventController.h"

#include <algorithm>
#include <cstring>

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/MFadeCommands.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/PDbValue.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/PPool.h"
#include "model/commands/MMoveCommand.h"
#include "editors/eventframework/EventControllerSupport.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra {

using namespace eventcontrols;

namespace {

constexpr MPlacementTags kAudioTags{0,
                                    MAudioEventController::kStartTag,
                                    MAudioEventController::kEndTag,
                                    MAudioEventController::kLengthTag,
                                    MAudioEventController::kOffsetTag,
                                    MAudioEventController::kMutedTag,
                                    MAudioEventController::kLockedTag,
                                    MAudioEventController::kAllTag,
                                    nullptr};

// The placement values, by field index, that the part controller makes.
bool isPlacementName(const char* name)
{
    for (const char* placed : {"start", "end", "length", "offset", "muted", "locked"})
        if (named(name, placed))
            return true;
    return false;
}

} // namespace

MAudioEventController::MAudioEventController() : MPartController(nullptr, nullptr, kAudioTags) {}

MAudioEventController::MAudioEventController(MEvent* event, MContext* context)
    : MPartController(event, context, kAudioTags)
{
}

MAudioEventController::~MAudioEventController()
{
    // The relative values read the event until they go.
    for (MRelativeTimeValue* fade : {fadeIn_, fadeOut_})
        if (fade)
            fade->clearReference();
    drop(fileName_);
    drop(eventName_);
    drop(snapPoint_);
    drop(volume_);
    drop(fadeIn_);
    drop(fadeOut_);
}

CmObject* MAudioEventController::createForEvent(CmObject* object)
{
    if (!object || !object->isA("MAudioEvent"))
        return nullptr;
    return new MAudioEventController(static_cast<MEvent*>(object), nullptr);
}

MAudioEvent* MAudioEventController::getAudioEvent() const
{
    MEvent* event = getEvent();
    return event && event->isA("MAudioEvent") ? static_cast<MAudioEvent*>(event) : nullptr;
}

UValue* MAudioEventController::findValue(const char* name)
{
    if (isPlacementName(name))
        return MPartController::findValue(name);
    MEvent* event = getEvent();
    UValue* made = nullptr;
    int32_t tag = 0;
    if (named(name, "fileName")) {
        if (!fileName_)
            fileName_ = owned(new UStringValue(""), this, kFileNameTag);
        made = fileName_;
        tag = kFileNameTag;
    } else if (named(name, "eventName")) {
        if (!eventName_)
            eventName_ = owned(new UStringValue(""), this, kEventNameTag);
        made = eventName_;
        tag = kEventNameTag;
    } else if (named(name, "snapPoint")) {
        if (!snapPoint_)
            snapPoint_ = owned(new TTimeValue(gSecondsDomain, true), this, kSnapPointTag);
        made = snapPoint_;
        tag = kSnapPointTag;
    } else if (named(name, "volume")) {
        if (!volume_)
            volume_ = owned(new PDbValue(kLowestDb, kHighestDb), this, kVolumeTag);
        made = volume_;
        tag = kVolumeTag;
    } else if (named(name, "fadeIn")) {
        if (!fadeIn_)
            fadeIn_ = owned(new MRelativeTimeValue(event, getContext(), MRelativeTimeValue::kFromStart, true), this,
                            kFadeInTag);
        made = fadeIn_;
        tag = kFadeInTag;
    } else if (named(name, "fadeOut")) {
        if (!fadeOut_)
            fadeOut_ = owned(new MRelativeTimeValue(event, getContext(), MRelativeTimeValue::kBeforeEnd, true), this,
                             kFadeOutTag);
        made = fadeOut_;
        tag = kFadeOutTag;
    }
    if (made)
        refresh(tag);
    return made;
}

const char* MAudioEventController::getInfoTitle(int32_t index)
{
    static const char* const titles[kFieldCount] = {"File",   "Description",   "Start Position", "End",
                                                    "Length", "Offset",        "Snap Position",  "Volume",
                                                    "Fade In", "Fade Out",     "Mute",           "Lock"};
    return index >= 0 && index < kFieldCount ? tr(titles[index]) : nullptr;
}

UView* MAudioEventController::createInfoControl(int32_t index)
{
    auto time = [this](const char* name) { return static_cast<TTimeValue*>(findValue(name)); };
    switch (index) {
    case 0:
        return new UTextEdit(kControlFrame, kPlainStyle, findValue("fileName"), nullptr, 0);
    case 1:
        return new UTextEdit(kControlFrame, kPlainStyle, findValue("eventName"), nullptr, 0);
    case 2:
        return new TTimeControl(kControlFrame, kPlainStyle, time("start"), nullptr, 0);
    case 3:
        return new TTimeControl(kControlFrame, kPlainStyle, time("end"), nullptr, 0);
    case 4:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("length"), nullptr, 0);
    case 5:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("offset"), nullptr, 0);
    case 6:
        return new TTimeControl(kControlFrame, kPlainStyle, time("snapPoint"), nullptr, 0);
    case 7:
        return new UValueBox(kControlFrame, kVolumeStyle, findValue("volume"), "dB", 0);
    case 8:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("fadeIn"), nullptr, 0);
    case 9:
        return new UValueBox(kControlFrame, kBoxStyle, findValue("fadeOut"), nullptr, 0);
    case 10:
        return new UOptionToggle(kControlFrame, kPlainStyle, findValue("muted"), nullptr, 0);
    case 11:
        return new UOptionMenu(kControlFrame, kMenuStyle, findValue("locked"), nullptr, 0);
    default:
        return nullptr;
    }
}

void MAudioEventController::refresh(int32_t tag)
{
    MAudioEvent* event = getAudioEvent();
    MContext* context = getContext();
    const bool trackLocked = isTrackLocked();
    const bool all = tag == kAllTag;
    auto unlessFlag = [&](uint16_t flag) { return event && !trackLocked && !event->hasFlag(flag); };
    const char* clipName = event && event->getClipName() ? event->getClipName() : "";

    if (fileName_ && (all || tag == kFileNameTag)) {
        fileName_->setText(clipName);
        fileName_->setEnabled(unlessFlag(MEvent::kOtherLocked));
    }
    if (eventName_ && (all || tag == kEventNameTag)) {
        eventName_->setText(event && event->getDescription() ? event->getDescription() : clipName);
        eventName_->setEnabled(unlessFlag(MEvent::kOtherLocked));
    }
    // start, end, length, offset, muted, locked.
    if (all || (tag >= kStartTag && tag <= kOffsetTag) || tag == kMutedTag || tag == kLockedTag)
        MPartController::refresh(tag);
    const bool fadesOpen = unlessFlag(MEvent::kOtherLocked) && event && !event->isMuted();
    if (fadeIn_ && (all || tag == kFadeInTag)) {
        if (event)
            fadeIn_->setTimeValue(event->getFadeInLength());
        fadeIn_->setEnabled(fadesOpen);
    }
    if (fadeOut_ && (all || tag == kFadeOutTag)) {
        if (event)
            fadeOut_->setTimeValue(event->getFadeOutLength());
        fadeOut_->setEnabled(fadesOpen);
    }
    if (snapPoint_ && (all || tag == kSnapPointTag)) {
        if (event && context)
            snapPoint_->setTimeClamped(
                TTime(gSecondsDomain, context->contentPositionToGlobal(event, event->getSnapPosition())));
        snapPoint_->setEnabled(context && unlessFlag(MEvent::kPositionLocked));
    }
    if (volume_ && (all || tag == kVolumeTag)) {
        if (event)
            volume_->setGain(event->getVolume());
        volume_->setEnabled(unlessFlag(MEvent::kOtherLocked));
    }
}

void MAudioEventController::renameClip()
{
    MAudioEvent* event = getAudioEvent();
    PAudioClip* clip = event ? event->getClip() : nullptr;
    const char* typed = fileName_->getText().text();
    const char* now = event->getClipName() ? event->getClipName() : "";
    if (clip && clip->getOwner() && typed && std::strcmp(typed, now) != 0)
        clip->getOwner()->renameMediaFile(clip, typed, true);
    // The field shows the clip's name as it now is, renamed or not.
    refresh(kFileNameTag);
}

void MAudioEventController::editDescription()
{
    MAudioEvent* event = getAudioEvent();
    const char* typed = eventName_->getText().text();
    const char* clipName = event->getClipName() ? event->getClipName() : "";
    // The clip's name typed back clears the description.
    const char* wanted = typed && std::strcmp(typed, clipName) != 0 ? typed : "";
    const char* now = event->getDescription() ? event->getDescription() : "";
    if (std::strcmp(wanted, now) != 0)
        perform(new MAEDescriptionCommand(event, getNode(), wanted), "Set Event Description");
    else
        refresh(kEventNameTag);
}

void MAudioEventController::editSnapPoint()
{
    MAudioEvent* event = getAudioEvent();
    MContext* context = getContext();
    const double globalStart = context->eventStartToGlobal(event);
    const double globalSnap = context->contentPositionToGlobal(event, event->getSnapPosition());
    const double typed = snapPoint_->getTime().convertInto(gSecondsDomain);
    const double start = context->globalToLocalAt(event, globalStart + typed - globalSnap);
    if (start == event->getStart()) {
        refresh(kSnapPointTag);
        return;
    }
    perform(new MMoveInsideCommand(event, getNode(), start, event->getPriority()), "Move Events");
}

void MAudioEventController::editFade(bool in)
{
    MAudioEvent* event = getAudioEvent();
    MRelativeTimeValue* value = in ? fadeIn_ : fadeOut_;
    const double length = std::clamp(value->getTimeValue(), 0.0, event->getLength());
    const double now = in ? event->getFadeInLength() : event->getFadeOutLength();
    if (length == now) {
        value->setTimeValue(now);
        return;
    }
    if (in)
        perform(new MFadeInLengthCommand(event, getNode(), length), "Modify Fade In");
    else
        perform(new MFadeOutLengthCommand(event, getNode(), length), "Modify Fade Out");
}

void MAudioEventController::update(CmObject* sender, int32_t hint)
{
    const bool own = sender && (sender == fileName_ || sender == eventName_ || sender == snapPoint_ ||
                                sender == volume_ || sender == fadeIn_ || sender == fadeOut_);
    if (!own) {
        MPartController::update(sender, hint);
        return;
    }
    MAudioEvent* event = getAudioEvent();
    if (!event || !getContext()) {
        refresh(kAllTag);
        return;
    }
    if (sender == fileName_) {
        renameClip();
    } else if (sender == eventName_) {
        editDescription();
    } else if (sender == snapPoint_) {
        editSnapPoint();
    } else if (sender == volume_) {
        const float gain = volume_->getGain();
        if (gain != event->getVolume())
            perform(new MAudioVolumeCommand(event, getNode(), gain), "Set Volume");
    } else {
        editFade(sender == fadeIn_);
    }
}

namespace {

bool registerAudioEventControllerComponent()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MAudioEvent", 1,
                                         &MAudioEventController::createForEvent);
    return true;
}

} // namespace

void registerAudioEventControllerClasses()
{
    registerClass<MAudioEventController>(MPartController::classRecord(),
                                         &createDefaultInstance<MAudioEventController>);
    static FInitializer start(&registerAudioEventControllerComponent, "MAudioEventController");
}

} // namespace lumetra
