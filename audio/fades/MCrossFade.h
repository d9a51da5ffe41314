#pragma once
// A crossfade where two audio events overlap: the earlier (left) event fades out while
// the later (right) one fades in. The left event holds it and it names the right event
// as its partner; the right event points back at the left one. Its two curves shape the
// two events' audio, rendered together into one fade file that the player splices into
// the left event. Geometry is in global project time (seconds), through an edit context.
//
// The update checker brings every crossfade of a project up to date in idle time after
// changes that may move many of them at once (a tempo change).

#include "audio/fades/MFade.h"
#include "foundation/object/CmObject.h"
#include "foundation/object/FShared.h"
#include "model/MModelServices.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lumetra {

class FMessage;
class MContext;
class MRoot;

class MCrossFade : public FShared {
    LUMETRA_DECLARE_CLASS(MCrossFade, FShared)
public:
    static constexpr int16_t kStoredVersion = 1;
    static constexpr uint32_t kDirty = MFadeFile::kDirty;
    static constexpr uint32_t kFileNotOwned = MFadeFile::kFileNotOwned;
    static constexpr uint32_t kPlaceholder = MFadeFile::kPlaceholder;
    // The next update that sees a changed geometry only caches it.
    static constexpr uint32_t kAdoptNext = 0x8;
    // Bits from here up carry the stored mode.
    static constexpr int kModeShift = 4;
    static constexpr double kGeometryTolerance = 1e-10;
    static constexpr double kBuiltInLength = 0.03;

    // Empty (loading).
    MCrossFade();
    // The right event (one reference) and the default curves.
    explicit MCrossFade(MFadeTarget* partner);
    // The same flags, partner and caches, clones of the curves, the file not owned.
    MCrossFade(const MCrossFade& other);
    MCrossFade& operator=(const MCrossFade&) = delete;
    ~MCrossFade() override;

    CmObject* clone() const override { return new MCrossFade(*this); }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Left Curve", "Right Curve", "Linked to", "Mode", "Fade File", "Fade File Frame Count".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The left event's end minus the partner's start, 0.0 without either.
    double getLength(const MContext& context) const;
    // Where the crossfade begins inside the left event's audio.
    double getLeftStart(const MContext& context) const;
    // Where it begins inside the right event's audio: the partner's offset.
    double getRightStart(const MContext& context) const;

    MInterpolator* getLeftCurve() const { return left_; }
    MInterpolator* getRightCurve() const { return right_; }
    // Refused without such a curve; the new one takes the old one's ranges. Neither
    // marks dirty.
    bool setLeftCurve(MInterpolator* curve);
    bool setRightCurve(MInterpolator* curve);
    MFadeTarget* getPartner() const { return partner_; }
    void setPartner(MFadeTarget* partner);

    void markDirty();
    // The present geometry counts as rendered: the next changed geometry is only cached.
    void markUpToDate();
    bool isDirty() const;
    uint32_t getFlags() const;
    uint32_t getMode() const { return getFlags() >> kModeShift; }
    double getCachedLength() const { return length_; }
    double getCachedLeftStart() const { return leftStart_; }
    double getCachedRightStart() const { return rightStart_; }

    // The file while a curve exists and it is no placeholder.
    AudioStream* getFile() const;
    void setFile(AudioStream* stream);
    bool isRenderPending() const;
    void cancelUpdaters();
    void addUpdater(MFadeJob* job);
    void removeUpdater(MFadeJob* job);
    bool relocateFile(std::span<FNPathMapper* const> mappers);

    // Renders when dirty or moved (the fade lock held throughout).
    void update(MFadeTarget& leftEvent, const MContext& context);
    // Hands the partner's project to the update checker.
    void scheduleUpdate();
    // After loading: caches the geometry; dirty exactly when a file is missing or extra, or
    // was rendered for another channel count or rate than the left event's clip.
    void checkState(const MContext& context, const PAudioClip* leftClip);

    // Each missing curve from the stored defaults (y range 0 to 1) or the built-in ones.
    void loadDefaultCurves();
    // "Crossfade Settings": "Left Curve", "Right Curve" (new for the caller) and "Length".
    static void getDefaultCurves(MInterpolator*& left, MInterpolator*& right);
    static void setDefaultCurves(const MInterpolator* left, const MInterpolator* right);
    static double getDefaultLength();
    static bool setDefaultLength(double seconds);

    // A preview on the caller's thread of frames frames: both curves (clones) or neither
    // (the default ones), stretched over the frames; the right side at the gain ratio.
    // None when only one curve is given or nothing could be rendered.
    static AudioStream* render(const MInterpolator* leftCurve, AudioStream* leftSource, int64_t leftStart,
                               const MInterpolator* rightCurve, AudioStream* rightSource, int64_t rightStart,
                               int64_t frames, bool toMemory, float gainRatio);

    // Makes the render job of a crossfade, or none; installed by the rendering code.
    using UpdaterFactory = MFadeJob* (*)(MCrossFade& crossfade, const MContext& context, MFadeTarget& leftEvent);
    static void setUpdaterFactory(UpdaterFactory factory);

private:
    void readCurves(CmObject* left, CmObject* right);
    void retainPartner(MFadeTarget* partner);
    void releasePartner();

    MInterpolator* left_ = nullptr;  // owned
    MInterpolator* right_ = nullptr; // owned
    MFadeTarget* partner_ = nullptr; // its event counted
    MFadeFile file_;
    double length_ = 0.0;
    double rightStart_ = 0.0;
    double leftStart_ = 0.0;
    MFadeJobList pending_;
};

// Lists each project root once and, on idle passes without a mouse button down, brings
// the crossfades of the first root that can be resized up to date. A root closed while
// listed leaves the list with it.
class MCrossFadeUpdateChecker : public CmObject, public MRootRemovalListener {
    LUMETRA_DECLARE_CLASS(MCrossFadeUpdateChecker, CmObject)
public:
    static constexpr int32_t kIdleMessage = 1000;
    using MouseButtons = uint32_t (*)();

    MCrossFadeUpdateChecker() = default;
    CmObject* clone() const override { return nullptr; }

    static MCrossFadeUpdateChecker& instance();
    // The root's tempo or signature track changed.
    static void checkProject(MRoot* root);
    void addRoot(MRoot* root);
    bool handleMessage(FMessage* message) override;
    // Every crossfade of the context's node, through audio tracks, folder tracks and parts.
    static void checkNode(const MContext& context);
    void rootRemoved(MRoot* root) override;

    int32_t getRootCount() const { return int32_t(roots_.size()); }
    MRoot* getRootAt(int32_t index) const { return roots_[size_t(index)]; }
    // The mouse buttons held (none by default: headless).
    static void setMouseButtons(MouseButtons source);
    static void resetForTesting();

private:
    std::vector<MRoot*> roots_; // not counted
};

} // namespace lumetra
