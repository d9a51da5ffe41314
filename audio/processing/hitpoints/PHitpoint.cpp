/*
 * Finds attacks in a clip and stores them as hitpoint events. The inherited run feeds the analyzer
 * block by block: with the level scan on, pass 0 only measures the peak and a later pass detects.
 * Detection joins each block to samples carried from the one before, computes an energy envelope
 * and a rise signal, marks candidates and reduces them to hits in the owner's sorted list. After a
 * successful run finishAnalysis merges close hits, scales their strengths and replaces the clip's
 * old hitpoints in one command. Windows overlap, so the merge also removes hits found twice.
 */
#include "audio/processing/hitpoints/PHitpoint.h"

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/Progress.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace lumetra {

namespace {

UValue* gLevelScan = nullptr; // one reference, kept until the program ends

// Frames of a window that the next window takes again: a block's samples from the tenth on.
constexpr int32_t kCarrySkip = 9;
constexpr int32_t kFutureLength = 180;
constexpr int32_t kPastLength = 1080;
constexpr int32_t kRegionLength = 1440;
constexpr int32_t kSpan = 360;
constexpr int32_t kShortSpan = 90;
constexpr int32_t kTinySpan = 36;
constexpr int32_t kMissLimit = 5;

// Halves the value every 30 steps: 8 becomes 2 after 60. A step is whatever the caller counts in,
// samples or groups of 8.
float decayed(float previous, int64_t distance) { return float(previous / std::pow(2.0, double(distance) / 30.0)); }

} // namespace

PHitpoint::PHitpoint() { setName(tr("Hitpoints Detection")); }

// A null answer makes run fail before any audio is read. The range end is added in 64 bits, since
// 2000000000 plus 200000000 would overflow 32.
PAudioWorker* PHitpoint::createWorker()
{
    if (!source_)
        return nullptr;
    // Hitpoint positions are 32-bit frames.
    if (start_ < 0 || length_ < 0 ||
        int64_t(start_) + int64_t(length_) > int64_t(std::numeric_limits<int32_t>::max()))
        return nullptr;
    return new PHitpointAnalyzer(this, source_->getNumChannels());
}

// Keeps hits_ sorted by position, equal positions in order of arrival. finishAnalysis relies on
// this when it compares each hit only with the last one it kept.
void PHitpoint::insertHit(int64_t position, float strength)
{
    auto at = std::upper_bound(hits_.begin(), hits_.end(), position,
                               [](int64_t where, const Hit& hit) { return where < hit.position; });
    hits_.insert(at, Hit{position, strength});
}

void PHitpoint::finishAnalysis()
{
    // Many hits show a progress display that can be aborted; a few only the busy cursor.
    const size_t total = hits_.size();
    const bool showsProgress = total > kQuietHitCount;
    // Held by pointer: GCC 12 misreads an optional's reference member as maybe uninitialised.
    std::unique_ptr<dialogs::BusyCursorScope> busy;
    dialogs::ProgressBackend& progress = dialogs::progressBackend();
    if (showsProgress) {
        dialogs::ProgressRequest request;
        request.title = tr("Processing...");
        request.abortable = true;
        request.timeEstimate = true;
        progress.begin(request);
        progress.setText(std::string(" - \"") + tr("Inserting hitpoints") + "\"");
        progress.setFraction(0.0);
    } else {
        busy = std::make_unique<dialogs::BusyCursorScope>();
    }
    size_t done = 0;
    // One step per hit removed or inserted; true once the user aborted.
    auto step = [&]() {
        if (!showsProgress)
            return false;
        progress.setFraction(double(std::min(++done, total)) / double(total));
        return progress.aborted();
    };
    auto aborted = [&]() { return showsProgress && progress.aborted(); };

    // Merge: of two hits closer than the merge distance the weaker goes, the later on a tie.
    std::vector<Hit> merged;
    merged.reserve(hits_.size());
    for (const Hit& hit : hits_) {
        if (aborted())
            break;
        if (!merged.empty() && double(hit.position) < double(merged.back().position) + kMergeDistance) {
            if (hit.strength > merged.back().strength)
                merged.back() = hit;
            step();
            continue;
        }
        merged.push_back(hit);
    }
    std::vector<Hit> kept;
    kept.reserve(merged.size());
    float largest = 0.0f, smallest = 10000.0f;
    for (Hit hit : merged) {
        if (aborted())
            break;
        // Written as a negation so that a NaN strength is dropped too.
        if (!(hit.strength > 0.0f) || hit.strength >= 1e10f) {
            step();
            continue;
        }
        // The logarithm narrows the spread: 1 becomes about 0.69 and 99 about 4.61. Adding 1.0001
        // keeps the result above 0 even for the faintest hit.
        hit.strength = float(std::log(double(hit.strength) + 1.0001));
        largest = std::max(largest, hit.strength);
        smallest = std::min(smallest, hit.strength);
        kept.push_back(hit);
    }
    hits_.clear();

    PAudioClip* clip = source_;
    auto* macro = clip ? new MMacroCommand : nullptr;
    if (clip) {
        // The old hitpoints all go, whatever the user aborted. Both batches are one command
        // each: a command per hitpoint opens the clip's accessor once per hitpoint, and each
        // close looks through every event of the clip for its loop.
        std::vector<MEvent*> old;
        for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
            if (event->isA("MHitPointEvent"))
                old.push_back(event);
        if (!old.empty())
            macro->addCommand(new MRemoveEventsCommand(clip, std::move(old)));
        std::vector<MEvent*> found;
        found.reserve(kept.size());
        for (Hit hit : kept) {
            if (aborted())
                break;
            if (!(hit.strength > 0.0f))
                continue;
            // Values of 1, 2 and 5 become 0, 0.25 and 1. The weakest hit still gets its event,
            // because the test for 0 came before the scaling. With a single hit or equal strengths
            // the divisor would be 0, so the value stays as it is.
            if (largest > smallest)
                hit.strength = (hit.strength - smallest) / (largest - smallest);
            const int64_t crossing = clip->findZeroCrossing(hit.position);
            // The hit moves to the zero crossing only when that is nearer than the merge distance
            // and fits the event's 32-bit position; otherwise it stays where it was detected.
            if (std::llabs(crossing - hit.position) < int64_t(kMergeDistance) && crossing >= 0 &&
                crossing <= int64_t(std::numeric_limits<int32_t>::max()))
                hit.position = crossing;
            found.push_back(new MHitPointEvent(int32_t(hit.position), double(hit.strength)));
            step();
        }
        if (!found.empty())
            macro->addCommand(new MInsertEventsCommand(clip, std::move(found)));
    }
    if (macro && macro->getCommandCount() > 0) {
        if (showsProgress)
            busy = std::make_unique<dialogs::BusyCursorScope>();
        macro->perform(tr("Hitpoints Detection"), clip->getRoot());
    }
    if (macro)
        macro->release();
    if (showsProgress)
        progress.end();
}

bool PHitpoint::usesLevelScan() { return !gLevelScan || gLevelScan->getValue() > 0; }

UValue* PHitpoint::levelScanValue() { return gLevelScan; }

bool PHitpoint::startUp()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    auto* value = new UValue;
    value->setValue(1);
    // Held here too: every block reads it, also after the preference tree is gone.
    value->retain();
    auto* preference = new GPreferenceValue(0, tr("Use additional level scan for hitpoint detection"), value);
    preference->setKey("Audio", "hp detect uses level scan");
    const char* audioPage[] = {tr("Audio"), nullptr};
    // On success the reference taken above passes to gLevelScan, in place of one from an earlier
    // call; otherwise it is given back.
    if (manager->addPreference(preference, audioPage, nullptr)) {
        if (gLevelScan)
            gLevelScan->release();
        gLevelScan = value;
    } else {
        value->release();
    }
    return true;
}

void PHitpoint::resetForTesting()
{
    if (gLevelScan)
        gLevelScan->release();
    gLevelScan = nullptr;
}

PHitpointAnalyzer::PHitpointAnalyzer(PHitpoint* owner, int32_t channels)
    : PAudioWorker(owner), sourceChannels_(channels), hitpoint_(owner)
{
}

int32_t PHitpointAnalyzer::beginPass(int32_t pass)
{
    if (pass == 0 && PHitpoint::usesLevelScan())
        peakLevel_ = 0.0f;
    pass_ = pass;
    return kGoOn;
}

int32_t PHitpointAnalyzer::processBlock(float* samples, int32_t frames)
{
    if (frames < 0)
        return kFailed;
    const bool scanning = PHitpoint::usesLevelScan() && pass_ == 0;
    if (scanning) {
        const int64_t count = int64_t(frames) * std::max<int32_t>(sourceChannels_, 1);
        for (int64_t k = 0; k < count; ++k)
            peakLevel_ = std::max(peakLevel_, std::fabs(samples[k]));
        return kGoOn;
    }
    if (!detectBlock(samples, frames))
        return kFailed;
    // A block shorter than the one before is taken as the end, such as 5000 frames after 16384: an
    // extra empty call then analyses the carried samples on their own. An empty block has already
    // done that in the call above.
    if (shortBlock_ && frames != 0 && !detectBlock(nullptr, 0))
        return kFailed;
    return kGoOn;
}

bool PHitpointAnalyzer::detectBlock(const float* samples, int32_t frames)
{
    shortBlock_ = previousBlockLength_ > frames;
    if (sourceChannels_ > 2 || sourceChannels_ < 1)
        return false;
    const size_t carried = carry_.size();
    window_.resize(carried + size_t(frames));
    std::copy(carry_.begin(), carry_.end(), window_.begin());
    float* fresh = window_.data() + carried;
    if (sourceChannels_ == 2)
        for (int32_t i = 0; i < frames; ++i)
            fresh[i] = 0.5f * (samples[2 * i] + samples[2 * i + 1]);
    else if (frames > 0)
        std::copy(samples, samples + frames, fresh);
    windowLength_ = int32_t(window_.size());

    analyzeWindow();
    const int64_t base = windowBase_ + hitpoint_->getStart();
    for (int32_t h = 0; h < candidateCount_; ++h)
        hitpoint_->insertHit(base + hitIndexes_[size_t(h)], hitStrengths_[size_t(h)]);

    // The next window starts at this block's tenth frame, and is credited from there.
    carry_.clear();
    if (frames > kCarrySkip)
        carry_.assign(fresh + kCarrySkip, fresh + frames);
    // Set before blockStart_ moves on. After a first block of 16384 frames at 0 the carry has
    // 16375 samples and windowBase_ is 9; the next full block makes a window of 32759 samples
    // whose index 0 is frame 9 of the range.
    windowBase_ = blockStart_ + (frames > kCarrySkip ? kCarrySkip : frames);
    blockStart_ += frames;
    previousBlockLength_ = frames;
    return true;
}

// Interpolates between group energies: j 12 lies halfway from group 1 to group 2. The last whole
// group and a partial one after it keep their own value, so nothing beyond the envelope is read. j
// must lie from 0 to windowLength_ - 1.
float PHitpointAnalyzer::envelopeAt(int32_t j) const
{
    const int32_t k = j / 8;
    const int32_t next = k < windowLength_ / 8 - 1 ? k + 1 : k;
    const float e = envelope_[size_t(k)];
    return e + (envelope_[size_t(next)] - e) * float(j % 8) * 0.125f;
}

void PHitpointAnalyzer::analyzeWindow()
{
    const int32_t n = windowLength_;
    candidateCount_ = 0;
    hitIndexes_.clear();
    hitStrengths_.clear();
    detection_.assign(size_t(n), 0.0f);
    candidates_.assign(size_t(n), 0.0f);
    envelope_.assign(size_t((n + 7) / 8), 0.0f);
    if (n == 0) {
        lastHit_ = carriedLastHit_;
        return;
    }
    // Energy per 8 samples; a partial last group is divided by its own size.
    for (int32_t g = 0; g * 8 < n; ++g) {
        const int32_t first = g * 8, size = std::min(8, n - first);
        float sum = 0.0f;
        for (int32_t i = first; i < first + size; ++i)
            sum += window_[size_t(i)] * window_[size_t(i)];
        envelope_[size_t(g)] = size == 8 ? sum * 0.125f : sum / float(size);
    }
    bands_[0].assign(size_t(n), 0.0f);
    bands_[1].assign(size_t(n), 0.0f);
    float* outputs[2] = {bands_[0].data(), bands_[1].data()};
    filter_.decompose(window_.data(), outputs, n, 2);
    // Each band holds one value per 2^level samples: sample i reads the value that covers it,
    // so a candidate is found where its attack is (indexing the bands by i itself would put
    // it at a half and a quarter of its time).
    for (int32_t i = 0; i < n; ++i)
        detection_[size_t(i)] = std::fabs(bands_[0][size_t(i / 2)]) + std::fabs(bands_[1][size_t(i / 4)]) / 2.0f;
    // Turns levels into rises in place: 1, 4, 3 becomes 3, 0, 3. Going upward, each difference
    // reads values not yet overwritten; the last sample has no successor and keeps its level.
    for (int32_t i = 1; i < n; ++i)
        detection_[size_t(i - 1)] = std::max(detection_[size_t(i)] - detection_[size_t(i - 1)], 0.0f);

    findCandidates();
    refineCandidates();
}

void PHitpointAnalyzer::findCandidates()
{
    const int32_t n = windowLength_;
    meanBuffer recent(kPeakMeanLength);
    int32_t lastPeak = 0;
    float previousPeak = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float d = detection_[size_t(i)];
        recent.add(d);
        if (!(d > 0.0f))
            continue;
        const float threshold = std::max(decayed(previousPeak, i - lastPeak), 0.0f);
        const float mean = recent.mean();
        // The rise must beat both what is left of the last peak and about 1.41 times the recent
        // mean. The ratio to that mean is stored and also sets the next threshold: after a ratio
        // of 4, a rise 30 samples later must exceed 2.
        if (d > threshold && 0.707107f * d > mean) {
            const float v = mean > 0.0f ? d / mean : d;
            candidates_[size_t(i)] = v;
            ++candidateCount_;
            lastPeak = i;
            previousPeak = v;
            recent.reset(1, v);
        }
    }
    lastHit_ = carriedLastHit_;

    // Energy rises: the mean of the next groups against that of the last ones.
    const int32_t groups = n / 8;
    // At most 45 groups, or 360 samples, on each side. A window of 400 samples has 50 groups and a
    // width of 25; under 16 samples there is nothing to compare.
    const int32_t width = std::min(45, groups / 2);
    if (width < 1)
        return;
    meanBuffer past{uint32_t(width)}, future{uint32_t(width)};
    for (int32_t f = 0; f < 2 * width; ++f)
        future.add(envelope_[size_t(f)]);
    float previousRise = 0.0f;
    int32_t lastRise = 0;
    for (int32_t f = 0; f < groups; ++f) {
        past.add(envelope_[size_t(f)]);
        if (f < groups - width)
            future.add(envelope_[size_t(f + width)]);
        else
            future.resize(uint32_t(groups - f));
        const float x = future.mean() > 0.1f && past.mean() > 0.1f ? future.mean() / past.mean() : 0.0f;
        if (x > 2.0f && x > decayed(previousRise, f - lastRise)) {
            // The rise adds to any candidate already at the group's first sample, and only a new
            // one is counted. A ratio of 4 adds 1.
            float& strength = candidates_[size_t(8 * f)];
            if (strength == 0.0f)
                ++candidateCount_;
            strength += 0.5f * std::sqrt(x);
            lastRise = f;
            previousRise = x;
        }
    }
}

// Gathers candidates into regions and takes at most one hit from each. start is the open region's
// first sample, 0 while none is open, and misses counts the failed tests in it. The fifth miss
// closes a region, as does a passing sample 1440 or more after its start or at the window's end.
void PHitpointAnalyzer::refineCandidates()
{
    const int32_t n = windowLength_;
    const float peak = peakLevel_;
    hitIndexes_.reserve(size_t(candidateCount_));
    hitStrengths_.reserve(size_t(candidateCount_));
    int32_t start = 0, misses = 0, hitCount = 0;
    float regionMaximum = 0.0f, lastStrength = 0.0f, futureMean = 0.0f;
    meanBuffer before(kPeakMeanLength);
    for (int32_t i = 0; i < n; ++i) {
        const float v = candidates_[size_t(i)];
        // After the third miss plain samples are tested too, so a fading region can reach its
        // limit without further candidates.
        if (!(v > 0.0f) && misses <= 2)
            continue;
        const int32_t ahead = std::min(n - i, kFutureLength);
        float futureSum = 0.0f;
        for (int32_t j = i; j < i + ahead; ++j)
            futureSum += envelopeAt(j);
        const float af = futureSum / float(ahead);
        if (!(af >= 0.0f && af <= 1.0f))
            continue;
        const int32_t p = std::min({i, kPastLength, i - lastHit_});
        if (p == 0)
            continue;
        float pastSum = 0.0f;
        for (int32_t j = i - p; j < i; ++j)
            pastSum += envelopeAt(j);
        const float ap = pastSum / float(p);
        if (!(ap >= 0.0f && ap <= 1.0f))
            continue;
        const float q = pastSum > 0.0f ? af / ap : af;
        // Energy must double or the candidate be strong, and falling energy needs a very strong
        // one: q 1.5 with v 3 passes, q 0.5 with v 3 fails, q 0.5 with v 6 passes.
        const bool passed = (q >= 2.0f || v >= 1.0f) && (q >= 1.0f || v >= 5.0f);
        if (!passed) {
            if (start == 0)
                continue;
            if (++misses < kMissLimit)
                continue;
        } else if (i - start < kRegionLength && i + 1 < n && misses < kMissLimit) {
            if (start == 0)
                start = lastHit_ >= 0 && hitCount > 1 ? lastHit_ : std::max(i - 1, 0);
            regionMaximum = std::max(regionMaximum, v);
            continue;
        }

        // Close the region and look for its best point.
        misses = 0;
        int32_t end = i;
        // No region was open: a passing candidate from sample 1440 on comes straight here, since i
        // - start is then i. Its surroundings are searched instead, so 3000 gives 2640 to 3360
        // when the window is long enough.
        if (start == 0) {
            start = i > kSpan ? i - kSpan : i > kTinySpan ? i - kTinySpan : 0;
            end = i + kSpan < n ? i + kSpan : i + kShortSpan < n ? n - kShortSpan : n;
        }
        // A region that touches either end of the window leaves b or g at 0 and gives no hit. g
        // also bounds the look ahead: j + g stays below end + g, which is at most n.
        const int32_t b = std::min(start, kSpan);
        const int32_t g = std::min(n - end, kSpan);
        if (b > 0 && g > 0) {
            meanBuffer after(uint32_t(std::min(g, 20)));
            before.resize(uint32_t(b));
            before.reset(0, 0.0f);
            for (int32_t j = start - b; j < start; ++j)
                before.add(envelopeAt(j));
            for (int32_t j = start; j < start + g; ++j)
                after.add(envelopeAt(j));
            before.resize(uint32_t(std::min(end - start, kSpan)));
            float best = 100.0f;
            int32_t bestIndex = 0;
            for (int32_t j = start; j < end; ++j) {
                const float e = envelopeAt(j);
                if (e >= 0.0f)
                    before.add(e);
                const float later = envelopeAt(j + g);
                if (later >= 0.0f)
                    after.add(later);
                // Seeks the sample with the lowest mean energy before it, among those loud enough
                // for the measured peak: with a peak of 0.5, e must exceed 0.0005. The first of
                // equal minima wins, and 100 rules out a sample followed by silence.
                const float r = after.mean() == 0.0f ? 100.0f : before.mean();
                if (r < 1.0f && r > 1e-08f * peak && r < best && after.mean() > 0.0001f * peak && e > 0.001f * peak) {
                    best = r;
                    bestIndex = j;
                    futureMean = after.mean();
                }
                regionMaximum = std::max(regionMaximum, candidates_[size_t(j)]);
            }
            // Grows with the energy after the point and falls with that before it: 0.2, a maximum
            // of 4 and a best of 0.01 give 40. A hit 60 samples later must then exceed 10.
            const float strength = float(double(futureMean) * std::sqrt(double(regionMaximum)) / double(best));
            if (strength > decayed(lastStrength, int64_t(bestIndex) - lastHit_)) {
                hitIndexes_.push_back(bestIndex);
                hitStrengths_.push_back(strength);
                ++hitCount;
                lastStrength = strength;
                lastHit_ = bestIndex;
            }
        }
        regionMaximum = 0.0f;
        start = 0;
    }
    // Counted from this window's end: a hit at 900 of 1000 samples becomes -100. Being negative,
    // it is not taken as a region's start in the next window.
    carriedLastHit_ = lastHit_ - n;
    // From here the count means final hits, which is how many detectBlock inserts.
    candidateCount_ = hitCount;
}

// The hook is a static, so registering again does not construct a second one.
void registerHitpointClasses()
{
    registerClass<PHitpoint>(PAudioAnalyze::classRecord(), &createDefaultInstance<PHitpoint>);
    // The preference goes into each program's own preferences.
    static FInitializer hook(&PHitpoint::startUp, "PHitpoint", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
