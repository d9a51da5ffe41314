/*
 * Runs a two-state gate over interleaved samples and keeps its settings in step between the
 * process, the settings section, the archive and the setup. The setup writes through valueTest
 * into the process's atomic fields, and the worker reads them at the start of each block, so a
 * change can take effect in mid-run. In the worker each ramp starts from the gain the opposite
 * ramp reached last, so a change of state in mid-ramp causes no jump in gain. Times are stored in
 * milliseconds and become frames only in the worker, at the source's rate.
 */
#include "audio/processing/shaping/PNoiseGate.h"

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {

namespace {

constexpr const char* kSection = "Noise Gate";
constexpr const char* kThresholdEntry = "Threshold";
constexpr const char* kOpeningEntry = "OpeningTime";
constexpr const char* kAttackEntry = "AttackTime";
constexpr const char* kReleaseEntry = "ReleaseTime";
constexpr const char* kLinkedEntry = "LinkedChannel";

// The gate of each channel (or of index 0 for linked channels, stepped once per
// channel).
class PNoiseGateWorker : public PAudioWorker {
public:
    explicit PNoiseGateWorker(PNoiseGate* owner) : PAudioWorker(owner), gate_(owner) {}

    bool begin() override
    {
        // The source is used unchecked below; createWorker makes no worker without one.
        if (!PAudioWorker::begin() || channels_ < 1)
            return false;
        const double rate = gate_->getSource()->getSampleRate();
        const size_t c = size_t(channels_);
        // The gate starts open. Unlinked, its minimum opening time counts as already served, so a
        // quiet first sample may close it at once.
        open_.assign(c, 1);
        openCount_.assign(c, gate_->openingFrames(rate));
        closedCount_.assign(c, gate_->releaseFrames(rate));
        attackGain_.assign(c, 1.0f);
        releaseGain_.assign(c, 0.0f);
        return true;
    }

    int32_t processBlock(float* samples, int32_t frames) override
    {
        if (open_.empty())
            return kFailed;
        const double rate = gate_->getSource()->getSampleRate();
        const bool linked = gate_->isLinked();
        // Linked channels all step the counters at index 0, so a frame advances them once per
        // channel. The times are scaled to match: 240 frames in stereo become 480 steps.
        const int32_t multiplier = linked ? channels_ : 1;
        // In 64 bits: a stored time of hours times the channel count passes 32 bits.
        const int64_t attack = int64_t(gate_->attackFrames(rate)) * multiplier;
        // releaseFrames is at least 1, so the release ramp never divides by zero. An attack of 0
        // needs no such floor, since its ramp is then skipped.
        const int64_t release = int64_t(gate_->releaseFrames(rate)) * multiplier;
        const int64_t opening = int64_t(gate_->openingFrames(rate)) * multiplier;
        const float threshold = gate_->getThreshold();
        for (int64_t i = 0; i < int64_t(frames) * channels_; ++i) {
            const size_t s = linked ? 0 : size_t(i % channels_);
            float& sample = samples[i];
            // The level is taken before any gain is applied. Measured afterwards, a fade-in could
            // hold a loud sample below the threshold and close the gate again.
            const float v = std::fabs(sample);
            if (open_[s]) {
                if (openCount_[s] < attack) {
                    // Climbs from the gain the release left to 1. With releaseGain_ 0.25, an
                    // attack of 240 and a count of 120 it gives 0.25 + 0.75 / 240 x 120 = 0.625.
                    attackGain_[s] = releaseGain_[s] + (1.0f - releaseGain_[s]) / float(attack) * float(openCount_[s]);
                    sample *= attackGain_[s];
                } else {
                    attackGain_[s] = 1.0f;
                }
                // Once the minimum opening time has passed, a single sample at or below the
                // threshold closes the gate. This can happen in mid-attack if the attack is the
                // longer of the two; attackGain_ then stays below 1 and the release starts from
                // there.
                if (v <= threshold && openCount_[s] >= opening) {
                    open_[s] = 0;
                    openCount_[s] = 0;
                    closedCount_[s] = 0;
                } else {
                    ++openCount_[s];
                }
            } else {
                if (closedCount_[s] < release) {
                    // Falls from the last attack gain to 0. With attackGain_ 1, a release of 1000
                    // and a count of 250 the gain is 0.75. The count starts at 0, so the first
                    // sample after closing still has the full starting gain.
                    releaseGain_[s] = attackGain_[s] - attackGain_[s] / float(release) * float(closedCount_[s]);
                    sample *= releaseGain_[s];
                } else {
                    sample = 0.0f;
                    releaseGain_[s] = 0.0f;
                }
                // The sample that opens the gate has already been given the release gain, or been
                // zeroed after a full release. It counts as the first open one, so the attack ramp
                // continues at step 1 with the next sample.
                if (v > threshold) {
                    open_[s] = 1;
                    openCount_[s] = 1;
                    closedCount_[s] = 0;
                } else {
                    ++closedCount_[s];
                }
            }
        }
        return kGoOn;
    }

private:
    PNoiseGate* gate_;
    std::vector<uint8_t> open_;
    std::vector<int64_t> openCount_, closedCount_;
    std::vector<float> attackGain_, releaseGain_;
};

} // namespace

PNoiseGate::PNoiseGate()
{
    setOptions(kDefaultOptions | kOptionMix);
    setName(tr("Noise Gate"));
    // A virtual call in a constructor runs PNoiseGate's own version, even when a derived object is
    // being built.
    loadSettings();
}

// Atomics can't be copied, so each value is loaded through its getter.
PNoiseGate::PNoiseGate(const PNoiseGate& other)
    : PAudioProcess(other), threshold_(other.getThreshold()), attack_(other.getAttackTime()),
      release_(other.getReleaseTime()), opening_(other.getOpeningTime()), linked_(other.isLinked() ? 1 : 0)
{}

int32_t PNoiseGate::framesOf(int32_t ms, double rate)
{
    // The division is in single precision, which shows in the result: at 48000 Hz, 100 ms gives
    // 4800 frames, but 30 ms gives 1439, because 0.03 as a float lies slightly below 0.03.
    const double frames = std::trunc(double(float(ms) / 1000.0f) * rate);
    // Zero and negative times give 0. The limit comes before the cast because converting a double
    // beyond the int32 range is undefined.
    return frames > 0.0 ? int32_t(std::min(frames, double(INT32_MAX))) : 0;
}

void PNoiseGate::loadSettings()
{
    FDefaults* settings = processes::section(kSection);
    readOptions(settings);
    if (!settings)
        return;
    double threshold = getThreshold();
    int32_t value = 0;
    // An entry that is missing leaves the current value alone. Nothing is clamped here, so the
    // process can hold times outside the setup's ranges.
    if (settings->lookupDouble(kThresholdEntry, threshold))
        setThreshold(float(threshold));
    if (settings->lookupInt(kOpeningEntry, value))
        setOpeningTime(value);
    if (settings->lookupInt(kAttackEntry, value))
        setAttackTime(value);
    if (settings->lookupInt(kReleaseEntry, value))
        setReleaseTime(value);
    if (settings->lookupInt(kLinkedEntry, value))
        setLinked(value != 0);
}

void PNoiseGate::rememberSettings()
{
    FDefaults* settings = processes::section(kSection);
    writeOptions(settings);
    if (!settings)
        return;
    settings->setDouble(kThresholdEntry, double(getThreshold()));
    settings->setInt(kOpeningEntry, getOpeningTime());
    settings->setInt(kAttackEntry, getAttackTime());
    settings->setInt(kReleaseEntry, getReleaseTime());
    settings->setInt(kLinkedEntry, isLinked() ? 1 : 0);
}

PAudioSetup* PNoiseGate::createSetup()
{
    // Whether linking is offered is settled when the setup is created; without a source it isn't.
    return new PNoiseGateSetup(this, getSource() && getSource()->getNumChannels() > 1);
}

PAudioWorker* PNoiseGate::createWorker() { return getSource() ? new PNoiseGateWorker(this) : nullptr; }

bool PNoiseGate::read(FArchive& archive)
{
    float threshold = 0.0f;
    int32_t opening = 0, release = 0, attack = 0, linked = 0;
    FByteStream* stream = archive.getStream();
    if (!PAudioProcess::read(archive) || !stream || !stream->readFloat(threshold) || !stream->readInt32(opening)
        || !stream->readInt32(release) || !stream->readInt32(attack) || !stream->readInt32(linked))
        return false;
    // Values are set only after every field has been read, so a cut archive doesn't leave a mix of
    // old and new gate settings.
    setThreshold(threshold);
    setOpeningTime(opening);
    setReleaseTime(release);
    setAttackTime(attack);
    setLinked(linked != 0);
    return true;
}

bool PNoiseGate::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The order of the fields must match read: release comes before attack, unlike in the
    // settings.
    return PAudioProcess::write(archive) && stream && stream->writeFloat(getThreshold())
        && stream->writeInt32(getOpeningTime()) && stream->writeInt32(getReleaseTime())
        && stream->writeInt32(getAttackTime()) && stream->writeInt32(isLinked() ? 1 : 0);
}

bool PNoiseGate::startUp()
{
    processes::registerProcessComponent("Noise Gate", [](CmObject*) -> CmObject* { return new PNoiseGate; });
    FDefaults* settings = processes::section(kSection);
    // These defaults differ from the member initialisers: a fresh section gives a linked gate with
    // a 5 ms attack, while the members start unlinked with 0. The members' values remain only
    // where an entry is missing.
    if (settings && settings->isEmpty()) {
        writeDefaultOptions(settings);
        settings->setDouble(kThresholdEntry, 0.1);
        settings->setInt(kOpeningEntry, 100);
        settings->setInt(kAttackEntry, 5);
        settings->setInt(kReleaseEntry, 30);
        settings->setInt(kLinkedEntry, 1);
    }
    return true;
}

// --- The setup
// ----------------------------------------------------------------------------

PNoiseGateSetup::PNoiseGateSetup(PNoiseGate* process, bool channelsToLink)
    : process_(process), channelsToLink_(channelsToLink),
      dB_(std::clamp(processes::dbOfGain(process->getThreshold()), kMinimumDb, 0.0)),
      attack_(std::clamp(process->getAttackTime(), 0, 1000)), opening_(std::clamp(process->getOpeningTime(), 1, 10000)),
      release_(std::clamp(process->getReleaseTime(), 0, 1000)), linked_(process->isLinked())
{}

std::vector<std::string> PNoiseGateSetup::getControlNames() const
{
    std::vector<std::string> names = {"Threshold", "Attack Time", "Min. Opening Time", "Release Time"};
    if (channelsToLink_)
        names.emplace_back("Linked Channels");
    return names;
}

bool PNoiseGateSetup::hasControl(std::string_view name) const
{
    // Has to list the same names as getControlNames, because setValue rejects whatever this
    // doesn't know.
    return name == "Threshold" || name == "Attack Time" || name == "Min. Opening Time" || name == "Release Time"
        || (channelsToLink_ && name == "Linked Channels");
}

double PNoiseGateSetup::getValue(std::string_view name) const
{
    if (name == "Threshold")
        return dB_;
    if (name == "Attack Time")
        return attack_;
    if (name == "Min. Opening Time")
        return opening_;
    if (name == "Release Time")
        return release_;
    // Any other name, known or not, ends up here and gets the linked flag.
    return linked_ ? 1.0 : 0.0;
}

void PNoiseGateSetup::setValue(std::string_view name, double value)
{
    // NaN has to be refused: std::clamp would pass it through, and converting it to int32 is
    // undefined.
    if (!hasControl(name) || std::isnan(value))
        return;
    if (name == "Threshold")
        dB_ = std::clamp(value, kMinimumDb, 0.0);
    else if (name == "Attack Time")
        attack_ = int32_t(std::clamp(value, 0.0, 1000.0));
    else if (name == "Min. Opening Time")
        opening_ = int32_t(std::clamp(value, 1.0, 10000.0));
    else if (name == "Release Time")
        release_ = int32_t(std::clamp(value, 0.0, 1000.0));
    else
        linked_ = value != 0.0;
    // The process gets the new values before the restart is requested, so the restarted preview
    // begins with them.
    valueTest();
    PAudioRunState::instance().restart = true;
}

bool PNoiseGateSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    // "Threshold" keeps 0 as its maximum from here. "Linked Channels" has no range and returns
    // false with both limits at 0.
    minimum = maximum = 0.0;
    if (name == "Threshold")
        minimum = kMinimumDb;
    else if (name == "Attack Time" || name == "Release Time")
        maximum = 1000.0;
    else if (name == "Min. Opening Time")
        minimum = 1.0, maximum = 10000.0;
    else
        return false;
    return true;
}

// Writes every control, not just the changed one. An attack of 5000 ms loaded from the settings
// was clamped to 1000 in the constructor, so setting any other control stores 1000 in the process
// too.
int32_t PNoiseGateSetup::valueTest()
{
    process_->setThreshold(float(processes::gainOfDb(dB_)));
    process_->setAttackTime(attack_);
    process_->setOpeningTime(opening_);
    process_->setReleaseTime(release_);
    process_->setLinked(linked_);
    return 0;
}

void registerNoiseGateClasses()
{
    registerClass<PNoiseGate>(PAudioProcess::classRecord(), &createDefaultInstance<PNoiseGate>);
    // Static, so the hook outlives this call and a repeated call doesn't construct a second one.
    static FInitializer hook(&PNoiseGate::startUp, "PNoiseGate");
}

} // namespace lumetra
