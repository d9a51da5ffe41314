#pragma once
// Fades as an audio event sees them: a fade-in and a fade-out that belong to one event,
// and a crossfade from the end of one event into the start of the following one, which
// keeps that following event alive. Each knows its length and whether its rendered
// audio is up to date.
//
// This is the least the audio events need: a fade has a length, a curve while the length
// is above 0 and a render state, but no curve shapes, no rendering into fade files and no
// path mapping yet (`render` only records that a render was asked for). The fades'
// own library replaces these classes under the same names.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class FNPathMapper;
class MAudioEvent;
class MContext;
class MEvent;

// The event a fade belongs to, as the fades see it; the audio event implements it.
class MFadeTarget {
public:
    virtual ~MFadeTarget() = default;
};

class MFade : public FShared {
    LUMETRA_DECLARE_CLASS(MFade, FShared)
public:
    static constexpr int16_t kStoredVersion = 0;

    // Without curve and without rendered audio; the owner is not counted.
    explicit MFade(MFadeTarget* owner = nullptr) : owner_(owner) {}
    // The same length and curve; the copy shares the rendered state.
    MFade(const MFade& other);
    MFade& operator=(const MFade&) = delete;

    CmObject* clone() const override { return new MFade(*this); }
    // f64 length.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // 0.0 without a curve.
    double getLength() const { return hasCurve_ ? length_ : 0.0; }
    // Marks the fade for rendering; a length above 0 makes or keeps the curve, 0 drops it.
    void setLength(double length);
    bool hasCurve() const { return hasCurve_; }
    // The curve object (none: curves are not modelled yet).
    CmObject* getCurve() const { return nullptr; }
    // No render is waiting.
    bool isRendered() const { return !needsRender_; }
    // The rendered audio; none while a render waits (and always, until fades render).
    CmObject* getRenderedClip() const { return nullptr; }
    void invalidate() { needsRender_ = true; }
    // Needs rendering when (length > 0) differs from (rendered audio present).
    void updateRenderState(MFadeTarget* event);
    // Queues a render when one is needed; counted for tests.
    void render(MFadeTarget* event);
    void cancelRenders() { ++cancelCount_; }
    bool relocate(FNPathMapper*) { return true; }

    MFadeTarget* getOwner() const { return owner_; }
    void setOwner(MFadeTarget* owner) { owner_ = owner; }
    int32_t getRenderRequests() const { return renderRequests_; }
    int32_t getCancelCount() const { return cancelCount_; }

private:
    MFadeTarget* owner_ = nullptr; // not counted
    double length_ = 0.0;
    bool hasCurve_ = false;
    bool needsRender_ = false;
    int32_t renderRequests_ = 0;
    int32_t cancelCount_ = 0;
};

class MFadeIn : public MFade {
    LUMETRA_DECLARE_CLASS(MFadeIn, MFade)
public:
    explicit MFadeIn(MFadeTarget* owner = nullptr) : MFade(owner) {}
    MFadeIn(const MFadeIn& other) = default;
    CmObject* clone() const override { return new MFadeIn(*this); }
};

class MFadeOut : public MFade {
    LUMETRA_DECLARE_CLASS(MFadeOut, MFade)
public:
    explicit MFadeOut(MFadeTarget* owner = nullptr) : MFade(owner) {}
    MFadeOut(const MFadeOut& other) = default;
    CmObject* clone() const override { return new MFadeOut(*this); }
};

class MCrossFade : public FShared {
    LUMETRA_DECLARE_CLASS(MCrossFade, FShared)
public:
    static constexpr int16_t kStoredVersion = 0;

    // Retains the later event.
    explicit MCrossFade(MAudioEvent* next = nullptr);
    MCrossFade(const MCrossFade&) = delete;
    MCrossFade& operator=(const MCrossFade&) = delete;
    ~MCrossFade() override;

    // Crossfades are never duplicated: a copy of an event carries none.
    CmObject* clone() const override { return nullptr; }
    // The later event as a shared object.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    MAudioEvent* getNext() const { return next_; }
    // The earlier event's global end minus the later one's global start, 0.0 without
    // either; the earlier event is the later one's previous partner.
    double getLength(const MContext& context) const;
    bool isRendered() const { return !needsRender_; }
    CmObject* getRenderedClip() const { return nullptr; }
    void invalidate() { needsRender_ = true; }
    void markStale() { needsRender_ = true; }
    void render(MEvent* event, const MContext& context);
    // Deferred to idle time.
    void queueRender() { ++renderRequests_; }
    void updateGeometry(const MContext&) {}
    bool relocate(FNPathMapper*) { return true; }
    void cancelRenders() { ++cancelCount_; }
    int32_t getRenderRequests() const { return renderRequests_; }

private:
    MAudioEvent* next_ = nullptr; // counted
    bool needsRender_ = true;
    int32_t renderRequests_ = 0;
    int32_t cancelCount_ = 0;
};

void registerFadeClasses();

} // namespace lumetra
