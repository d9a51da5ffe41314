/*
 * Mixes each input frame with the input from a fixed number of frames before. createWorker turns
 * the echo time into frames at the clip's sample rate, and the worker keeps that delay for its
 * whole life, while it asks the process for the relation at each block. So the setup writes the
 * mix straight into the process, but holds the time until valueTest and flags a restart.
 */
#include "audio/processing/shaping/PEcho.h"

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

constexpr const char* kSection = "Simple Echo";
constexpr const char* kTimeEntry = "Echo Time";
constexpr const char* kRelationEntry = "Relation";
constexpr const char* kBeforeEntry = "Normalize Before";
constexpr const char* kAfterEntry = "Normalize After";
constexpr const char* kLevelBeforeEntry = "Max Level Before";
constexpr const char* kLevelAfterEntry = "Max Level After";

} // namespace

// The delay line is a ring of the last D input frames, so any block length
// reads the input exactly D frames earlier.
class PEchoWorker : public PAudioWorker {
public:
    PEchoWorker(PEcho* owner, int32_t delay) : PAudioWorker(owner), echo_(owner), delay_(delay)
    {
        setBlockSize(PEcho::blockSizeFor(delay));
    }
    bool begin() override
    {
        if (!PAudioWorker::begin())
            return false;
        // The line is sized by the channel count, so it is made only once the base has begun.
        // Filling it with zeros again keeps a second run from hearing the tail of the first.
        line_.assign(size_t(delay_) * size_t(channels_), 0.0f);
        at_ = 0;
        return true;
    }
    int32_t processBlock(float* samples, int32_t frames) override
    {
        if (line_.empty())
            return kFailed;
        // Read once, so that one block has one mix even when the dialog moves the relation
        // meanwhile.
        const double r = echo_->getRelation(), d = 1.0 - r;
        const size_t c = size_t(channels_);
        for (int32_t f = 0; f < frames; ++f) {
            float* frame = samples + size_t(f) * c;
            float* delayed = line_.data() + at_ * c;
            for (size_t k = 0; k < c; ++k) {
                const float in = frame[k];
                // The slot still holds the input of delay_ frames ago and has to be read before it
                // is overwritten. It then takes the dry input, not the mix, so the echo does not
                // repeat. With a delay of 3, frame 3 reads slot 0, where frame 0 was stored.
                frame[k] = float(r * double(in) + d * double(delayed[k]));
                delayed[k] = in;
            }
            if (++at_ == size_t(delay_))
                at_ = 0;
        }
        return kGoOn;
    }

private:
    PEcho* echo_;
    int32_t delay_;
    std::vector<float> line_;
    size_t at_ = 0;
};

PEcho::PEcho()
{
    setName(tr("Simple Echo"));
    FDefaults* settings = processes::section(kSection);
    if (!settings)
        return;
    settings->lookupInt(kTimeEntry, echoTime_);
    double relation = 0.5, levelBefore = 1.0, levelAfter = 1.0;
    if (settings->lookupDouble(kRelationEntry, relation))
        setRelation(relation);
    int32_t before = 0, after = 0;
    settings->lookupInt(kBeforeEntry, before);
    settings->lookupInt(kAfterEntry, after);
    settings->lookupDouble(kLevelBeforeEntry, levelBefore);
    settings->lookupDouble(kLevelAfterEntry, levelAfter);
    setNormalizeBefore(before != 0, levelBefore);
    setNormalizeAfter(after != 0, levelAfter);
}

// An atomic cannot be copied, so the relation is loaded from the other process.
PEcho::PEcho(const PEcho& other)
    : PAProcessWithNormalize(other), echoTime_(other.echoTime_), relation_(other.getRelation())
{}

int32_t PEcho::delayFrames(int32_t ms, double rate)
{
    // 1 ms at 44100 Hz is 44.1 frames and gives 44; 500 ms gives 22050. The upper limit is applied
    // before the cast, as a double beyond the int32 range has no defined conversion.
    const double frames = std::trunc(double(ms) / 1000.0 * rate);
    // A stored time below one frame would make no delay line: one frame is the
    // least.
    return frames >= 1.0 ? int32_t(std::min(frames, double(INT32_MAX))) : 1;
}

int32_t PEcho::blockSizeFor(int32_t delay)
{
    const int32_t block = PAudioWorker::kDefaultBlockSize;
    // Were the default 1000 frames, a delay of 300 would give blocks of 900 and a delay of 1500
    // blocks of 1500. The remainder needs a delay of at least 1, which delayFrames ensures.
    return delay < block ? block - block % delay : delay;
}

PAudioSetup* PEcho::createSetup() { return new PEchoSetup(this); }

void PEcho::rememberSettings()
{
    FDefaults* settings = processes::section(kSection);
    if (!settings)
        return;
    settings->setInt(kTimeEntry, echoTime_);
    settings->setDouble(kRelationEntry, getRelation());
    settings->setInt(kBeforeEntry, normalizesBefore() ? 1 : 0);
    settings->setInt(kAfterEntry, normalizesAfter() ? 1 : 0);
    settings->setDouble(kLevelBeforeEntry, getLevelBefore());
    settings->setDouble(kLevelAfterEntry, getLevelAfter());
}

PAudioWorker* PEcho::createWorker()
{
    PAudioClip* clip = getSource();
    if (!clip)
        return nullptr;
    return new PEchoWorker(this, delayFrames(echoTime_, clip->getSampleRate()));
}

bool PEcho::read(FArchive& archive)
{
    int32_t time = 0;
    double relation = 0.0;
    FByteStream* stream = archive.getStream();
    // The fields come in the order write puts them. Time and relation go through locals, so a
    // stream that ends early leaves both as they were.
    if (!PAProcessWithNormalize::read(archive) || !stream || !stream->readInt32(time) || !stream->readDouble(relation))
        return false;
    echoTime_ = time;
    setRelation(relation);
    return true;
}

bool PEcho::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAProcessWithNormalize::write(archive) && stream && stream->writeInt32(echoTime_)
        && stream->writeDouble(getRelation());
}

bool PEcho::startUp()
{
    processes::registerProcessComponent("Simple Echo", [](CmObject*) -> CmObject* { return new PEcho; });
    return true;
}

PEchoSetup::PEchoSetup(PEcho* process)
    : process_(process), time_(std::clamp(process->getEchoTime(), PEcho::kMinimumTime, PEcho::kMaximumTime))
{}

double PEchoSetup::getValue(std::string_view name) const
{
    return name == "Echo length" ? double(time_) : 100.0 * process_->getRelation();
}

void PEchoSetup::setValue(std::string_view name, double value)
{
    if (name == "Echo length") {
        // Kept here until valueTest, since a running worker has its line cut to the old delay and
        // cannot follow.
        time_ = int32_t(std::clamp(value, double(PEcho::kMinimumTime), double(PEcho::kMaximumTime)));
        PAudioRunState::instance().restart = true;
    } else if (name == "Effect mix (%)") {
        process_->setRelation(std::clamp(value, 0.0, 100.0) / 100.0);
    }
}

bool PEchoSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    const bool time = name == "Echo length";
    minimum = time ? PEcho::kMinimumTime : 0.0;
    maximum = time ? PEcho::kMaximumTime : 100.0;
    return hasControl(name);
}

int32_t PEchoSetup::valueTest()
{
    process_->setEchoTime(time_);
    return 0;
}

void registerEchoClasses()
{
    registerClass<PEcho>(PAProcessWithNormalize::classRecord(), &createDefaultInstance<PEcho>);
    static FInitializer hook(&PEcho::startUp, "PEcho");
}

} // namespace lumetra
