#pragma once
// ZOVPreviewer: plays a range of a pool clip, or a list of segments an editor hands over,
// on the deck's reserved preview pair. The deck's feeder pulls the material through
// nextSegment on the engine's feeding thread, under the deck's table lock; everything
// else runs on the main thread.

#include "engine/offline/OfflineRender.h"
#include "model/PPreviewer.h"
#include "zovhost/deck/ZOVDeckHooks.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CmContainer;
class PAudioSegment;
class ZOVDeck;

class ZOVPreviewer : public PPreviewer {
    LUMETRA_DECLARE_CLASS(ZOVPreviewer, PPreviewer)
public:
    // The class factory's previewer has no deck and plays nothing.
    ZOVPreviewer() : ZOVPreviewer(nullptr) {}
    explicit ZOVPreviewer(ZOVDeck* deck);
    // The other's deck and settings; no material of its own.
    ZOVPreviewer(const ZOVPreviewer& other);
    ZOVPreviewer& operator=(const ZOVPreviewer&) = delete;
    ~ZOVPreviewer() override;
    CmObject* clone() const override { return new ZOVPreviewer(*this); }

    // Frames of the clip's stream; a length of 0 plays to the end.
    bool playClip(PMediaDescriptor* media, int32_t start, int32_t length, CmObject* context) override;
    bool playSegments(CmContainer& list, CmObject* context) override;
    // The list scrubbed on the engine's scrub player from `position` (seconds into the
    // material). While it lasts getPosition answers the heard position in those seconds.
    bool startScrub(CmContainer& list, double position, CmObject* context) override;
    // Moves the scrub's target (seconds into the material); nothing without a scrub.
    void setScrubPosition(double position) override;
    bool isScrubbing() const;
    // Offline render of the same material from `renderStart` (samples of the deck's rate
    // into the material) at the previewer's volume; renderStep drives it, stop ends it.
    bool renderClip(PMediaDescriptor* media, int32_t start, int32_t length, int32_t renderStart);
    bool renderSegments(CmContainer& list, int32_t renderStart);
    // Where a render's output goes and in what sample format (its start, end and progress
    // are the render's own; the rates are the deck's). By default the mix is discarded.
    void setRenderFormat(const OfflineRenderRequest& format) { renderFormat_ = format; }
    bool stop() override;
    // The deck goes before its previewer; the previewer then plays nothing.
    void detachDeck();
    // Position in samples of the deck's rate (the feeder's thread, under the table lock).
    bool seek(int32_t position);
    double getPosition() const override;
    void renderStep(double position);

    // The base's start operations run the ones above.
    bool startRange(PMediaDescriptor* item, int32_t start, int32_t length, CmObject* client) override
    {
        return playClip(item, start, length, client);
    }
    bool startRenderAt(PMediaDescriptor* item, int32_t start) override { return renderClip(item, start, 0, start); }

    // The next segment for the feeder (one reference for the caller), or none.
    PAudioSegment* nextSegment();
    int32_t getFedPosition() const { return fedPosition_; }
    void setFedPosition(int32_t samples) { fedPosition_ = samples; }

    // What the deck's feeder and idle pass talk to.
    ZOVDeckPreviewer& deckSide() { return deckSide_; }
    double getLoopLength() const { return loopLength_; }
    double getLoopOffset() const { return loopOffset_; }
    int32_t countSegments() const { return int32_t(segments_.size()); }
    PAudioSegment* segmentAt(int32_t index) const { return segments_[size_t(index)]; }

    // A looping preview's position: the play position within the loop pass.
    static double loopedPosition(int32_t playPosition, double loopLength, double rate);
    // Clips shorter than this many frames never loop.
    static constexpr int32_t kShortestLoopFrames = 501;
    // Segment lists ending no later than this never loop (seconds).
    static constexpr double kShortestLoopSeconds = 0.02;
    static constexpr int32_t kStopTimeoutMs = 3000;

private:
    class DeckSide : public ZOVDeckPreviewer {
    public:
        explicit DeckSide(ZOVPreviewer& owner) : owner_(owner) {}
        PAudioSegment* nextSegment() override { return owner_.nextSegment(); }
        int32_t getFedPosition() const override { return owner_.getFedPosition(); }
        void setFedPosition(int32_t samples) override { owner_.setFedPosition(samples); }
        void rewind(int32_t samples) override { owner_.seek(samples); }
        void stop() override { owner_.stop(); }

    private:
        ZOVPreviewer& owner_;
    };

    bool canStart() const;
    void clearSegments();
    // Fills the list with the clip's frames, scaled to the deck's rate; false without a stream.
    bool collectClip(PMediaDescriptor* media, int32_t start, int32_t& length, bool& stereo);
    // False on an element that is not a segment; `total` is where the material ends.
    bool collectSegments(CmContainer& list, double& total, int32_t& channels);
    void prepareOutput(bool stereo);
    void applyVolume();
    // The list taken over for the feeder to walk from its start, the pair set up for it;
    // false when the list holds nothing playable.
    bool takeSegments(CmContainer& list, double& total);
    // The engine's render from the list's material on; false when the engine refuses.
    bool beginRender(int32_t renderStart);
    double deckRate() const;

    ZOVDeck* deck_;
    DeckSide deckSide_{*this};
    // Retained; the iterator is the index of the next one, -1 before a preview starts.
    std::vector<PAudioSegment*> segments_;
    int32_t next_ = -1;
    double loopLength_ = 0.0;
    double loopOffset_ = 0.0;
    int32_t renderPosition_ = 0;
    // The scrub position the engine last answered (samples).
    int32_t scrubHeard_ = 0;
    int32_t fedPosition_ = 0;
    OfflineRenderRequest renderFormat_;
};

void registerZovPreviewerClasses();

} // namespace lumetra
