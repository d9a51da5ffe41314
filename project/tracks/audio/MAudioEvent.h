#pragma once
// An audio event places a stretch of one audio clip on the time line: it starts at a
// position of the node that holds it, plays its clip from a content offset for a length,
// and carries what belongs to this placement rather than to the clip: a fade-in, a
// fade-out, a crossfade into the following event, a snap point, a volume, a stacking
// priority, a vertical position for editors and a description (the take name of a cycle
// recording). The clip is the event's data node; the clip lists the events that show it.
//
// The start is in the holding node's time domain; length, offset and snap point are in
// the clip's. The snap point is kept as a clip position and shown relative to the event.

#include "foundation/text/CmStr.h"
#include "model/MEvent.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MFadeTarget.h"

#include <cstdint>

namespace lumetra {

class FClassFilter;
class MDataNode;
class PAudioClip;

class MAudioEvent : public MEvent, public MFadeTarget {
    LUMETRA_DECLARE_CLASS(MAudioEvent, MEvent)
public:
    static constexpr int16_t kStoredVersion = 2;
    // Set by reading an object stored before version 2: length, offset, snap point and
    // fade lengths are still in seconds until the next "CheckRebuilds".
    static constexpr uint16_t kSecondsPending = kNotCopyable;
    // The first tree message after the pool checked its files converts and re-renders.
    static constexpr double kChangedRangeEnd = 604800.0;
    // Content starts closer than this (global seconds) glue into one event.
    static constexpr double kGlueTolerance = 1e-5;
    // Longer chains of crossfaded events than this are refused when read.
    static constexpr int32_t kMaxCrossfadeChain = 100000;

    // The defaults, no clip (the class factory).
    MAudioEvent();
    // The defaults, then the clip; the snap point becomes the clip's snap marker.
    explicit MAudioEvent(PAudioClip* clip);
    // The event base's copy, the fields, the same clip (so the copy is listed by it) and
    // duplicates of the fade-in and fade-out; no owner, crossfade or previous partner.
    MAudioEvent(const MAudioEvent& other);
    // Leaves the clip's list, releases the fades and detaches the crossfade.
    ~MAudioEvent() override;

    CmObject* clone() const override { return new MAudioEvent(*this); }

    // The event base's record (or, while a track is duplicated in memory, the clip by
    // handle), int32 priority, the fade-in, fade-out and crossfade objects, f64 snap
    // point, the description, int32 vertical, f32 volume and an int32 0.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Start", "Length", "Offset", "SnapPoint", "Priority", "Vertical", "Description",
    // "AudioClip", then "FadeIn", "FadeOut" and "Crossfade" when present.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "TestConstraints", "Should Keep Overlaps" and "Clip Rate Changed"; other messages
    // go to the object base. "TestConstraints" answers false for the -1 cases (no owner,
    // no "Action", no "Command").
    bool handleMessage(FMessage* message) override;
    // The tree messages "CheckRebuilds" and "Rate Changed"; the event has no children.
    void broadcastMessage(FMessage* message, const MContext& context) override;
    // Kind 1 (without content) gives none; every other kind a copy sharing the clip.
    MEvent* copy(int32_t mode) const override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    // Relative to the event: 0.0 at or before the offset, the length after the end.
    double getSnapPoint() const override;
    void setSnapPoint(double relative) override { snapPoint_ = relative + offset_; }
    // Cancels the fades' waiting renders, then the base's deactivation.
    bool deactivate() override;
    // Neither muted nor recording.
    bool isAudible() const override { return !hasFlag(kMuted) && !hasFlag(kRecording); }
    int32_t getVertical() const override { return vertical_; }
    void setVertical(int32_t vertical) override { vertical_ = vertical; }
    int32_t getPriority() const override { return priority_; }
    void setPriority(int32_t priority) override { priority_ = priority; }
    // An audio event's name is not its clip's and cannot be set.
    void setName(const char*) override {}
    // The clip's name, or "description (clip name)", or the empty text with neither; the
    // text lives in the event until its next getName (getDisplayName answers a value).
    const char* getName() const override;
    bool setNode(MDataNode* node) override;
    MDataNode* getNode() const override;
    MDataNode* getParentNode() const override { return owner_; }
    MEvent* getFadeEvent() override { return this; }
    void setParentNode(MDataNode* node) override { owner_ = node; }
    bool split(const MContext& context, double position, MEvent*& left, MEvent*& right) override;
    MEvent* glue(const MContext& context, MEvent* other) override;
    bool adjustSplitTime(const MContext& context, double& position) override { return snapToZeroCrossing(context, position); }
    bool getSizeLimits(const MContext& context, int32_t contentStays, double& earliestStart, double& latestStart,
                       double& earliestEnd, double& latestEnd) override;
    // The offset's range: 0.0 to clip length minus event length, as global durations.
    bool getValueLimits(const MContext& context, double& minimum, double& maximum) override;
    void trimStart(const MContext& context, double delta) override;
    void trimEnd(const MContext& context, double delta) override;
    MEventOperations* getOperations() const override;

    // The clip: a new one is retained and lists the event; another sample rate first
    // scales the clip-domain values ("Clip Rate Changed").
    bool setClip(PAudioClip* clip);
    PAudioClip* getClip() const override { return clip_; }
    MDataNode* getOwner() const { return owner_; }
    void setOwner(MDataNode* owner) { owner_ = owner; }

    float getVolume() const override { return volume_; }
    void setVolume(float volume) { volume_ = volume; }
    // The snap point limited to [offset, offset + length].
    double getSnapPosition() const;
    // Back to 0.0 when it lies outside [offset, offset + length].
    void limitSnapPoint();
    // The clip position as stored.
    double getClipSnapPoint() const { return snapPoint_; }
    void setDescription(const char* text) { description_ = text ? text : ""; }
    // None for an empty text.
    const char* getDescription() const { return description_.isEmpty() ? nullptr : description_.text(); }
    // The clip's name ("" without a clip).
    const char* getClipName() const { return MEvent::getName(); }
    CmStr getDisplayName() const;

    // Fades. Setting a length makes the fade on first use; the side a crossfade covers
    // keeps no fade and its setter does nothing.
    double getFadeInLength() const { return fadeIn_ ? fadeIn_->getLength() : 0.0; }
    double getFadeOutLength() const { return fadeOut_ ? fadeOut_->getLength() : 0.0; }
    void setFadeInLength(double length);
    void setFadeOutLength(double length);
    MInterpolator* getFadeInCurve() const { return fadeIn_ ? fadeIn_->getCurve() : nullptr; }
    MInterpolator* getFadeOutCurve() const { return fadeOut_ ? fadeOut_->getCurve() : nullptr; }
    // Releases the present fade and takes over the caller's reference; none removes.
    void setFadeIn(MFadeIn* fade);
    void setFadeOut(MFadeOut* fade);
    MFadeIn* getFadeIn() const { return fadeIn_; }
    MFadeOut* getFadeOut() const { return fadeOut_; }
    // Neither dirty nor waiting for a render.
    bool isFadeInRendered() const { return fadeIn_ && !fadeIn_->isDirty() && !fadeIn_->isRenderPending(); }
    bool isFadeOutRendered() const { return fadeOut_ && !fadeOut_->isDirty() && !fadeOut_->isRenderPending(); }
    // The fade file to splice in, or none while a render is pending.
    AudioStream* getFadeInClip() const;
    AudioStream* getFadeOutClip() const;
    // offset + length − fade-out length (a clip position).
    double getFadeOutStart() const { return offset_ + length_ - getFadeOutLength(); }
    void invalidateFadeIn();
    void invalidateFadeOut();

    // Crossfade into the following event. Attaching one removes this event's fade-out
    // and the next event's fade-in, and makes this event the next one's previous partner.
    bool setCrossFade(MCrossFade* crossfade);
    MCrossFade* getCrossFade() const override { return crossfade_; }
    bool hasCrossFade() const { return crossfade_ != nullptr; }
    MAudioEvent* getCrossFadeNext() const
    {
        return crossfade_ ? dynamic_cast<MAudioEvent*>(crossfade_->getPartner()) : nullptr;
    }
    MFadeTarget* getCrossFadePartner() const override { return getCrossFadeNext(); }
    double getCrossFadeLength(const MContext& context) const { return crossfade_ ? crossfade_->getLength(context) : 0.0; }
    bool isCrossFadeRendered() const
    {
        return crossfade_ && !crossfade_->isDirty() && !crossfade_->isRenderPending();
    }
    AudioStream* getCrossFadeClip() const;
    void invalidateCrossFade();
    MAudioEvent* getPreviousPartner() const override { return previous_; }

    // Renders what is stale while the clip's file is present.
    void renderFades(const MContext* context);
    // The clip's file was cut down and this event's offset moved with its frames: what was
    // rendered from the old frames is made again.
    void clipOffsetChanged();
    void updateFadeStates();
    // Turns the global position into a clip sample, lets the clip find its nearest quiet
    // point, and moves the position there.
    bool snapToZeroCrossing(const MContext& context, double& position);

    // The classes a stored audio event may name (events and tracks come from other
    // people's projects).
    static const FClassFilter& archiveClasses();

private:
    friend class MCrossFade;
    void setPreviousPartner(MAudioEvent* partner) { previous_ = partner; }
    void scaleForRate(float factor);
    int32_t testConstraints(FMessage* message);
    void checkRebuilds(const MContext& context);
    // One sample and the clip's length as global durations at the project's rate.
    double sampleDuration(const MContext& context) const;
    double clipDuration(const MContext& context) const;
    // Whether following the crossfade's later events comes back to this one.
    bool leadsBackTo(const MCrossFade* crossfade) const;
    bool writeEventPart(FArchive& archive);
    bool readEventPart(FArchive& archive);

    float volume_ = 1.0f;
    MDataNode* owner_ = nullptr;     // not counted
    PAudioClip* clip_ = nullptr;     // counted
    double start_ = 0.0;
    double length_ = 0.0;
    double offset_ = 0.0;
    double snapPoint_ = 0.0;
    int32_t priority_ = -1;
    int32_t vertical_ = 0;
    MFadeIn* fadeIn_ = nullptr;        // owned
    MFadeOut* fadeOut_ = nullptr;      // owned
    MCrossFade* crossfade_ = nullptr;  // counted
    MAudioEvent* previous_ = nullptr;  // not counted
    CmStr description_;
    mutable CmStr nameText_;
};

void registerAudioEventClasses();

} // namespace lumetra
