/*
 * Lets the user audition one audio clip through a previewer, with transport buttons, a volume
 * slider, an auto-play box and a time strip. Control changes arrive in update() by the value's tag
 * and drive the previewer. The previewer's own changes come back through update() too, but only
 * post a message, and handleMessage() then sets the buttons from the previewer's actual state.
 * Idle messages move the strip's cursor. Volume and auto-play are read from the named settings
 * section and written back on destruction; an empty name turns both off.
 */
#include "project/pool/PAudioPreviewController.h"

#include "project/pool/PoolMetrics.h"
#include "audio/clips/PAudioClip.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/PDbValue.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPreviewer.h"
#include "transport/TTime.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {


// Null without a current skin; createView() then falls back to a text button.
UBitmap* skinBitmap(const char* name)
{
    UIDescription* skin = UIDescription::getCurrent();
    return skin ? skin->findBitmap(name) : nullptr;
}

// A value of its own for a control, its owner the controller.
UIntValue* ownedValue(CmObject* owner, int32_t tag, int32_t max)
{
    // The caller owns the returned reference and releases it once a control holds the value.
    auto* value = new UIntValue(0, max);
    value->setOwner(owner, tag);
    return value;
}

} // namespace

// --- PPreviewVolumeSlider -------------------------------------------------------------------

bool PPreviewVolumeSlider::update(const URect&)
{
    // USlider keeps its shown position private: its own update takes the value's position.
    if (UValue* value = getValue(); value && value->isEnabled() && isShown())
        USlider::update(getBounds());
    // The whole slider is repainted even when the value is disabled or the slider hidden.
    invalidateAll();
    return true;
}

// Corners run bottom left, bottom right, top right, in the slider's own coordinates. An 80 by 20
// slider gives (3, 17), (77, 17) and (77, 1).
void PPreviewVolumeSlider::getWedge(UPoint corners[3]) const
{
    URect inner(0, 0, getWidth(), getHeight());
    inner.inset(3, 2);
    inner.offset(0, -1);
    corners[0] = UPoint(inner.left, inner.bottom);
    corners[1] = UPoint(inner.right, inner.bottom);
    corners[2] = UPoint(inner.right, inner.top);
}

bool PPreviewVolumeSlider::drawBackground(const URect&) { return true; }

void PPreviewVolumeSlider::drawTrack(UDrawPort& port, const URect&, bool)
{
    UPoint c[3];
    getWedge(c);
    // Filled row by row: the wedge's height grows linearly to the right.
    port.setPenColor(5);
    const int32_t width = c[1].x - c[0].x, height = c[1].y - c[2].y;
    // The width test also guards the division below when the slider is too narrow for a wedge.
    // Multiplying before dividing keeps the slope in integers: with corners (3, 17), (77, 17) and
    // (77, 1), x = 40 gives 17 - 16 * 37 / 74 = 9.
    for (int32_t x = c[0].x; x <= c[1].x && width > 0; ++x) {
        const int32_t top = c[1].y - (height * (x - c[0].x)) / width;
        port.moveTo(UPoint(x, c[1].y));
        port.lineTo(UPoint(x, top));
    }
    // The outline comes after the fill, which would otherwise paint over it.
    port.setPenColor(4);
    port.moveTo(c[0]);
    port.lineTo(c[1]);
    port.lineTo(c[2]);
    port.setPenColor(10);
    port.moveTo(c[2]);
    port.lineTo(c[0]);
}

void PPreviewVolumeSlider::drawThumb(UDrawPort& port, URect& thumb, bool updating)
{
    if (UScheme* scheme = getScheme())
        port.setBrush(scheme->getBrush(0));
    // The thumb is filled first so that the wedge does not show through what USlider draws on top.
    port.fillRect(thumb);
    USlider::drawThumb(port, thumb, updating);
}

// --- PAudioPreviewController ----------------------------------------------------------------

double PAudioPreviewController::gainAt(float position)
{
    // The left end is true silence; the decibel scale alone would stop at the small but
    // audible-range gain of kMinDb.
    if (position <= 0.0f)
        return 0.0;
    PDbValue db(kMinDb, kMaxDb);
    db.setNormalized(std::min(position, 1.0f));
    return db.getGain();
}

float PAudioPreviewController::positionOf(double gain)
{
    // Mirrors gainAt(): silence has no decibel value, so it maps straight to the left end.
    if (gain <= 0.0)
        return 0.0f;
    PDbValue db(kMinDb, kMaxDb);
    db.setGain(float(gain));
    return db.getNormalized();
}

PAudioPreviewController::PAudioPreviewController(const char* sectionName) : sectionName_(sectionName ? sectionName : "")
{
    // The previewer is created by class name, so the registry decides the concrete type. An object
    // of another type is released and a plain PPreviewer takes its place, which keeps previewer_
    // non-null from here on.
    CmObject* made = FClassRegistry::getRegistry().createObject(kPreviewerClass);
    previewer_ = dynamic_cast<PPreviewer*>(made);
    if (!previewer_) {
        if (made)
            made->release();
        previewer_ = new PPreviewer;
    }
    previewer_->addDependent(this);
    double volume = 0.0;
    if (FDefaults* section = sectionName_.isEmpty() ? nullptr : FDefaultPool::getSection(sectionName_.text(), 0, false))
        if (section->lookupDouble(kVolumeKey, volume) && std::isfinite(volume)) {
            // A stored gain outside the slider's range (or a damaged one) is brought into it;
            // silence stays silence.
            const double low = dbToGain(kMinDb), high = dbToGain(kMaxDb);
            previewer_->setVolume(volume <= 0.0 ? 0.0 : std::clamp(volume, low, high));
        }
    // Neither value has an owner yet, so changes to them do not reach update() until createView()
    // sets one.
    volumeValue_ = new UIntValue(0, 100);
    autoPlayValue_ = new UIntValue(0, 1);
}

PAudioPreviewController::~PAudioPreviewController()
{
    // Settings are written first, while the value and the previewer they are read from are still
    // held.
    if (FDefaults* section = sectionName_.isEmpty() ? nullptr : FDefaultPool::getSection(sectionName_.text(), 0, false)) {
        section->setInt(kAutoPlayKey, autoPlayValue_->getValue());
        section->setDouble(kVolumeKey, previewer_->getVolume());
    }
    // Unsubscribing comes before stop(), so that stopping does not call back into an object being
    // destroyed.
    previewer_->removeDependent(this);
    if (isBusy())
        previewer_->stop();
    previewer_->release();
    if (scaleView_) {
        scaleView_->removeDependent(this);
        scaleView_->release();
    }
    if (scale_)
        scale_->release();
    if (idling_)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    // Controls may outlive the controller and still hold these values; clearing the owner keeps a
    // later click from reaching a dead object.
    for (UIntValue* value : {volumeValue_, autoPlayValue_}) {
        value->setOwner(nullptr, 0);
        value->release();
    }
    if (clip_)
        clip_->release();
    // Takes back refresh messages still in the queue, which would otherwise be delivered after
    // destruction.
    FMessenger::getMessenger()->cancelPosted(this, nullptr);
}

UValue* PAudioPreviewController::getPlayValue() const { return playButton_ ? playButton_->getValue() : nullptr; }

// Paused counts as busy, so a paused clip is stopped, not started again, by togglePlay().
bool PAudioPreviewController::isBusy() const { return previewer_ && (previewer_->isPlaying() || previewer_->isPaused()); }

UView* PAudioPreviewController::createView(const URect& rect)
{
    auto* container = new UView(rect, nullptr);
    FDefaults* section = sectionName_.isEmpty() ? nullptr : FDefaultPool::getSection(sectionName_.text(), 0, true);
    UBitmap* pictures[3] = {skinBitmap("bmPreviewPlay"), skinBitmap("bmPreviewStop"), skinBitmap("bmPreviewPause")};
    int32_t rowBottom = 0;
    // The full layout needs all three pictures. With an 18 by 14 play picture each button is 24 by
    // 20, the slider spans x 99 to 179, the time frame y 23 to 40, and the check box starts at y
    // 44.
    if (pictures[0] && pictures[1] && pictures[2]) {
        const int32_t w = pictures[0]->getWidth() + 6, h = pictures[0]->getHeight() + 6;
        auto* group = new URadioGroup(URect(0, 0, 3 * w, h));
        const int16_t modes[3] = {kPlayMode, kPlayMode, kPauseMode};
        UControl* buttons[3] = {};
        for (int32_t i = 0; i < 3; ++i) {
            // The loop index is the value's tag, so the order play, stop, pause has to agree with
            // the tags that update() switches on.
            UIntValue* value = ownedValue(this, i, 1);
            buttons[i] = new UTransparentButton(URect(i * w, 0, (i + 1) * w, h), pictures[i], modes[i]);
            buttons[i]->setValue(value);
            value->release();
            group->addChild(buttons[i]);
        }
        playButton_ = buttons[0];
        // A non-null stopValue_ also marks the three-button layout for update() and
        // handleMessage(). These pointers are borrowed: the buttons hold the values.
        stopValue_ = buttons[1]->getValue();
        pauseValue_ = buttons[2]->getValue();
        container->addChild(group);
        // The slider's start from the previewer's gain, before it hears the controller.
        const int32_t left = 3 * w + 27;
        volumeValue_->setNormalized(positionOf(previewer_->getVolume()));
        volumeValue_->setOwner(this, kVolumeTag);
        auto* slider = new PPreviewVolumeSlider(URect(left, 2, left + 80, h - 2), kSliderStyle, volumeValue_);
        container->addChild(slider);
        timeFrame_ = new UFrame(URect(0, h + 3, left + 80, h + 3 + 17), 0, nullptr);
        container->addChild(timeFrame_);
        if (UController* controller = UController::getController()) {
            controller->addIdleReceiver(this);
            // Remembered so that the destructor unregisters only what was registered.
            idling_ = true;
        }
        rowBottom = h + 3 + 17;
    } else {
        // This layout has one button for both play and stop, and no slider, time frame or idle
        // updates.
        UIntValue* value = ownedValue(this, kPlayTag, 1);
        playButton_ = new UTextButton(URect(0, 0, poolMetric(2), poolMetric(1)), 0, value, tr("Play"));
        value->release();
        container->addChild(playButton_);
        rowBottom = poolMetric(1);
    }
    int32_t autoPlay = 0;
    if (section && section->lookupInt(kAutoPlayKey, autoPlay))
        autoPlayValue_->setValue(autoPlay != 0 ? 1 : 0);
    // The owner is set after the stored state is restored; the other way round, restoring "on"
    // would reach update() and could start the clip.
    autoPlayValue_->setOwner(this, kAutoPlayTag);
    const int32_t top = rowBottom + 4;
    auto* check = new UCheckBox(URect(0, top, 100, top + std::max(poolMetric(3), 16)), autoPlayValue_, tr("Auto Play"));
    check->setSizeMode(0x100);
    check->sizeToChildren(0, 0);
    container->addChild(check);
    container->sizeToChildren(0, 0);
    // A clip set before the view existed found no time frame, so its strip is made now.
    updateTimeScale();
    return container;
}

void PAudioPreviewController::play(PAudioClip* clip)
{
    // A null or unusable clip is ignored, and whatever the previewer is doing goes on.
    if (clip && clip->isUsable())
        previewer_->startRange(clip, 0, 0, this);
}

void PAudioPreviewController::setClip(PAudioClip* clip)
{
    previewer_->stop();
    // Retaining the new clip before releasing the old one keeps it alive when both are the same
    // object.
    if (clip)
        clip->retain();
    if (clip_)
        clip_->release();
    clip_ = clip;
    updateTimeScale();
    // Auto-play starts the clip only if the stop above has already taken effect; a previewer still
    // busy is told to stop once more.
    if (clip_ && autoPlayValue_->getValue() != 0 && !isBusy())
        play(clip_);
    else if (isBusy())
        previewer_->stop();
}

bool PAudioPreviewController::togglePlay(PAudioClip* clip)
{
    if (!previewer_)
        return false;
    if (isBusy()) {
        previewer_->stop();
        return false;
    }
    if (!clip)
        return false;
    play(clip);
    // True means a start was requested, while false covers both stopping and having no clip.
    return true;
}

void PAudioPreviewController::updateTimeScale()
{
    if (!timeFrame_)
        return;
    double duration = 0.0;
    if (clip_ && clip_->getSampleRate() > 0.0) {
        const double rate = clip_->getSampleRate();
        MRoot* root = MProject::instance().getActiveRoot();
        // Without an active root that has a sample rate, the clip's own rate stands in and the
        // last factor below becomes 1: 96000 frames at 48000 Hz give 2 seconds.
        const double projectRate = root && root->getSampleRate() > 0.0f ? double(root->getSampleRate()) : rate;
        duration = (double(clip_->getLength()) / rate) * (projectRate / rate);
    }
    // At least 1, because the resolution below divides by it.
    const int32_t width = std::max(1, timeFrame_->getWidth());
    if (duration > 0.0) {
        if (!scaleView_) {
            scale_ = new PTimeScale();
            scaleView_ = new PTimeScaleView(URect(0, 0, timeFrame_->getWidth(), timeFrame_->getHeight()), 0);
            scaleView_->setTimeScale(scale_);
            scaleView_->addDependent(this);
            // Ours, and the frame's while it shows the strip.
            scaleView_->retain();
            timeFrame_->addChild(scaleView_);
        }
        scale_->setEnd(TTime(gSecondsDomain, duration));
        // Seconds per pixel, so the whole clip fits the frame: 10 seconds over 200 pixels is 0.05.
        scale_->setResolution(duration / width);
        scaleView_->invalidateAll();
    } else if (scaleView_) {
        timeFrame_->removeChild(scaleView_);
        scaleView_->release(); // the frame's reference, handed back
        // The view is still alive here through the controller's own reference, which goes last.
        scaleView_->removeDependent(this);
        scaleView_->release();
        scaleView_ = nullptr;
        scale_->release();
        // Both pointers are cleared so that the next clip with a duration builds a new strip.
        scale_ = nullptr;
    }
}

void PAudioPreviewController::refresh() { FMessenger::getMessenger()->post(this, new FMessage(kUpdateMessage)); }

void PAudioPreviewController::update(CmObject* sender, int32_t hint)
{
    if (sender == previewer_) {
        // The previewer may change on its own thread: the controls follow on the main one.
        refresh();
        return;
    }
    if (scaleView_ && sender == scaleView_) {
        const double length = double(previewer_->getLength());
        // The hint is a pixel column on the strip. Counting from 1, column 49 of 200 seeks to a
        // quarter of the length and the last column to its end.
        if (length > 0.0 && scaleView_->getWidth() > 0)
            previewer_->setPosition(length * double(hint + 1) / scaleView_->getWidth());
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    // Radio buttons report the button that goes off too: play and stop act when pressed.
    const bool on = value->getValue() != 0;
    switch (value->getTag()) {
    case kPlayTag:
        // With three buttons only the press counts. The single button has no stopValue_, so both
        // its on and off changes act, one starting and the next stopping.
        if (!on && stopValue_)
            return;
        if (previewer_->isPaused())
            previewer_->setPaused(false);
        else
            togglePlay(clip_);
        // The buttons are set from the previewer even if nothing started: pressing play without a
        // clip leaves it idle, and the refresh moves the selection back to stop.
        refresh();
        break;
    case kStopTag:
        if (!on)
            return;
        if (isBusy())
            previewer_->stop();
        refresh();
        break;
    case kPauseTag:
        // Pause follows both directions, so releasing the button resumes playback.
        previewer_->setPaused(on);
        refresh();
        break;
    case kVolumeTag:
        previewer_->setVolume(gainAt(volumeValue_->getNormalized()));
        break;
    case kAutoPlayTag:
        // Switching auto-play on starts the current clip at once; switching it off leaves running
        // playback alone.
        if (on && clip_ && !isBusy())
            togglePlay(clip_);
        break;
    default:
        break;
    }
}

bool PAudioPreviewController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        if (scaleView_) {
            double fraction = 0.0;
            const double length = double(previewer_->getLength()), position = previewer_->getPosition();
            // A position past the length is held at the right end, and an empty length leaves the
            // cursor at 0.
            if (length > 0.0 && position > 0.0)
                fraction = position < length ? position / length : 1.0;
            const auto x = int32_t(fraction * scaleView_->getWidth());
            // Idle messages keep coming, so the cursor is touched only when it moves by a whole
            // pixel.
            if (x != scaleView_->getCursorX())
                scaleView_->setCursorPosition(x, true);
        }
        return true;
    }
    if (message->is(kUpdateMessage)) {
        if (!stopValue_) {
            if (auto* button = dynamic_cast<UTextButton*>(playButton_))
                button->setName(tr(previewer_->isPlaying() ? "Stop" : "Play"));
        } else {
            // The dependents path only: the controller does not hear its own settings.
            UValue* on = previewer_->isPaused() ? pauseValue_ : previewer_->isPlaying() ? getPlayValue() : stopValue_;
            // One value gets 1 and the others 0. Paused is tested before playing, so a previewer
            // reporting both shows as paused.
            for (UValue* button : {getPlayValue(), stopValue_, pauseValue_})
                if (button)
                    button->setValue(button == on ? 1 : 0);
        }
        return true;
    }
    return false;
}

void registerAudioPreviewControllerClasses()
{
    registerClass<PAudioPreviewController>(CmObject::classRecord(), &createDefaultInstance<PAudioPreviewController>);
    registerClass<PPreviewVolumeSlider>(USlider::classRecord(), &createDefaultInstance<PPreviewVolumeSlider>);
}

} // namespace lumetra
