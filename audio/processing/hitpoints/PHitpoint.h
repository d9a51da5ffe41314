#pragma once
// Hitpoint detection: finds the attacks in a clip's range and replaces the clip's
// hitpoints with them as one undoable command, "Hitpoints Detection". The analyzer looks
// at windows of a block and the tail of the block before it, mixed to mono: a wavelet
// detection function and an energy envelope give candidates, which are refined into hits
// against the level before and after them. The optional first pass measures the peak
// level, which scales the refinement's thresholds.

#include "audio/processing/PAudioWork.h"
#include "audio/processing/hitpoints/meanBuffer.h"
#include "audio/processing/hitpoints/waveletFilter.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class UValue;

class PHitpoint : public PAudioAnalyze {
    LUMETRA_DECLARE_CLASS(PHitpoint, PAudioAnalyze)
public:
    // Hits closer than this merge into the stronger; a zero crossing nearer than this
    // takes a hit's place.
    static constexpr double kMergeDistance = 360.0;
    // Finishing more hits than this shows an abortable progress display.
    static constexpr size_t kQuietHitCount = 100;

    struct Hit {
        int64_t position; // frames of the clip
        float strength;
    };

    PHitpoint();
    PHitpoint(const PHitpoint& other) = default;
    CmObject* clone() const override { return new PHitpoint(*this); }

    // None without a source clip, or when the range's frames do not fit hitpoint
    // positions.
    PAudioWorker* createWorker() override;
    void finishAnalysis() override;

    // Kept in position order; a hit at the position of an earlier one goes after it.
    void insertHit(int64_t position, float strength);
    const std::vector<Hit>& getHits() const { return hits_; }

    // The "hp detect uses level scan" preference; on when no preference manager made it.
    static bool usesLevelScan();
    static UValue* levelScanValue();
    static bool startUp();
    static void resetForTesting();

private:
    std::vector<Hit> hits_;
};

class PHitpointAnalyzer : public PAudioWorker {
public:
    static constexpr int32_t kPeakMeanLength = 440;

    PHitpointAnalyzer(PHitpoint* owner, int32_t channels);

    int32_t processBlock(float* samples, int32_t frames) override;
    int32_t getPassCount() override { return PHitpoint::usesLevelScan() ? 2 : 1; }
    int32_t beginPass(int32_t pass) override;

    float getPeakLevel() const { return peakLevel_; }

private:
    bool detectBlock(const float* samples, int32_t frames);
    void analyzeWindow();
    void findCandidates();
    void refineCandidates();
    float envelopeAt(int32_t j) const;

    int64_t windowBase_ = 0;      // frame (from the range's start) of the window's first sample
    int64_t blockStart_ = 0;      // frame (from the range's start) of the block being analysed
    int32_t windowLength_ = 0;
    int32_t previousBlockLength_ = 0;
    int32_t candidateCount_ = 0;
    int32_t carriedLastHit_ = 0;
    int32_t lastHit_ = 0;
    int32_t sourceChannels_ = 1;
    int32_t pass_ = 0;
    bool shortBlock_ = false;
    float peakLevel_ = 1.0f;
    std::vector<float> detection_;
    std::vector<float> envelope_;
    std::vector<float> window_;
    std::vector<float> carry_;
    std::vector<float> candidates_;
    std::vector<float> bands_[2];
    std::vector<int32_t> hitIndexes_;
    std::vector<float> hitStrengths_;
    waveletFilter filter_{2};
    PHitpoint* hitpoint_;
};

} // namespace lumetra
