/*
 * Blends a held audio cluster into the selected range of a clip, weighted by one relation.
 * runDialog takes the cluster from the clipboard, the setup edits its own copy of the relation and
 * hands it over in valueTest, and createWorker trims the range and builds the worker that reads
 * the cluster block by block. The process keeps its own reference to the cluster, which copies
 * share and the stored form includes. The relation is atomic in the process, but a worker takes
 * its value once, when it is made.
 */
#include "audio/processing/shaping/PAudioMerger.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "audio/processing/shaping/ShapingAlert.h"
#include "foundation/misc/UClipboard.h"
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

constexpr const char* kSection = "Merge Clipboard";
constexpr const char* kRelationEntry = "Default Relation";

// Reads the clipboard audio at the block's offset from the range start,
// converted to the clip's channels.
class PMergeWorker : public PAudioWorker {
public:
    PMergeWorker(PAudioMerger* owner, AudioCluster* audio, int32_t channels, double relation)
        : PAudioWorker(owner), reader_(new AudioAccessor(audio, 0, 0)), relation_(relation)
    {
        // An accessor that did not open is left unformatted here; processBlock checks again and
        // fails the run.
        if (reader_->isOpen()) {
            reader_->takeStreamFormat();
            PAudioWork::setFloatFormat(*reader_);
            reader_->setNumChannels(channels);
        }
    }
    ~PMergeWorker() override { reader_->release(); }

    int32_t processBlock(float* samples, int32_t frames) override
    {
        // The blend below pairs samples by index, which only works when both sides have the same
        // number of interleaved channels.
        if (!reader_->isOpen() || reader_->getNumChannels() != channels_)
            return kFailed;
        buffer_.resize(size_t(frames) * size_t(channels_));
        // Counts the frames really read. It stays 0 when the seek misses and is held at 0 for a
        // negative result. Frames after it keep the clip's audio: if 5000 of 8192 are read, the
        // last 3192 stay as they were.
        int64_t m = 0;
        if (reader_->setPosition(position_) == position_)
            m = std::clamp<int64_t>(reader_->readFrames(frames, buffer_.data()), 0, frames);
        // With a relation of 0.25, a clip sample of 0.8 and a clipboard sample of 0.4 give 0.2 +
        // 0.3 = 0.5. The weights add up to 1, so a relation from 0 to 1 keeps the result between
        // the two samples.
        const double r = relation_, d = 1.0 - relation_;
        for (int64_t i = 0; i < m * channels_; ++i)
            samples[i] = float(r * double(samples[i]) + d * double(buffer_[size_t(i)]));
        return kGoOn;
    }

private:
    AudioAccessor* reader_; // owned
    double relation_;
    std::vector<float> buffer_;
};

} // namespace

PAudioMerger::PAudioMerger()
{
    setName(tr("Merge Clipboard"));
    double relation = 0.5;
    // Without a section or an entry the relation keeps the 0.5 of its member initializer.
    if (FDefaults* settings = processes::section(kSection);
        settings && settings->lookupDouble(kRelationEntry, relation))
        setRelation(relation);
}

// Written out because an atomic member can't be copied by default and the cluster needs a
// reference of its own. The audio is shared, not duplicated.
PAudioMerger::PAudioMerger(const PAudioMerger& other) : PAudioProcess(other), relation_(other.getRelation())
{
    setClipboardAudio(other.audio_);
}

PAudioMerger::~PAudioMerger() { setClipboardAudio(nullptr); }

void PAudioMerger::setClipboardAudio(AudioCluster* audio)
{
    // Retain comes before release: if the same cluster is set again and this is its only
    // reference, the other order would destroy it first.
    if (audio)
        audio->retain();
    if (audio_)
        audio_->release();
    audio_ = audio;
}

bool PAudioMerger::takeClipboardAudio()
{
    // A cluster already held, from a copy or a stored form, wins over what the clipboard has now.
    if (audio_)
        return true;
    UClipboard& clipboard = UClipboard::getClipboard();
    for (int32_t i = 0; i < clipboard.getItemCount(); ++i)
        if (auto* audio = dynamic_cast<AudioCluster*>(clipboard.getItemAs(i, "AudioCluster"))) {
            setClipboardAudio(audio);
            return true;
        }
    return false;
}

bool PAudioMerger::runDialog(int32_t flags)
{
    if (!takeClipboardAudio()) {
        shaping::noteAlert("No audio in the clipboard!");
        return false;
    }
    return PAudioProcess::runDialog(flags);
}

PAudioSetup* PAudioMerger::createSetup() { return new PMergeSetup(this); }

void PAudioMerger::rememberSettings()
{
    if (FDefaults* settings = processes::section(kSection))
        settings->setDouble(kRelationEntry, getRelation());
}

PAudioWorker* PAudioMerger::createWorker()
{
    if (!audio_ || !getSource())
        return nullptr;
    const int64_t frames = audio_->getLength();
    // A range of 44100 frames over 30000 frames of audio becomes 30000. The cast can't overflow,
    // as the value is below an int32 length, and a negative length becomes 0.
    if (frames < int64_t(getLength()))
        setLength(int32_t(std::max<int64_t>(frames, 0)));
    return new PMergeWorker(this, audio_, getSource()->getNumChannels(), getRelation());
}

bool PAudioMerger::read(FArchive& archive)
{
    double relation = 0.0;
    if (!PAudioProcess::read(archive))
        return false;
    CmObject* object = archive.readObject("AudioCluster", true);
    auto* audio = dynamic_cast<AudioCluster*>(object);
    FByteStream* stream = archive.getStream();
    // A null object counts as valid only if the archive reports no error; an object of another
    // class fails. The cluster and relation are set only after both have been read.
    const bool ok
        = (object ? audio != nullptr : archive.getError() == kArchiveNoError) && stream && stream->readDouble(relation);
    if (ok) {
        setClipboardAudio(audio);
        setRelation(relation);
    }
    // Drops the reference from readObject; setClipboardAudio has already taken its own.
    if (object)
        object->release();
    return ok;
}

bool PAudioMerger::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && archive.writeObject(audio_, true) && stream
        && stream->writeDouble(getRelation());
}

bool PAudioMerger::startUp()
{
    processes::registerProcessComponent("Merge Clipboard", [](CmObject*) -> CmObject* { return new PAudioMerger; });
    if (FDefaults* settings = processes::section(kSection))
        settings->initDouble(kRelationEntry, 0.5);
    return true;
}

PMergeSetup::PMergeSetup(PAudioMerger* process) : process_(process), relation_(process->getRelation()) {}

void PMergeSetup::setValue(std::string_view name, double value)
{
    // NaN is turned away first because clamp would let it through. 35 becomes 0.35 and 130 becomes
    // 1.0.
    if (name == "Sources mix (%)" && !std::isnan(value))
        relation_ = std::clamp(value, 0.0, 100.0) / 100.0;
}

bool PMergeSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 100.0;
    return hasControl(name);
}

// Hands the edited relation to the process; until then setValue has changed only the setup's copy.
int32_t PMergeSetup::valueTest()
{
    process_->setRelation(relation_);
    return 0;
}

void registerMergeClasses()
{
    registerClass<PAudioMerger>(PAudioProcess::classRecord(), &createDefaultInstance<PAudioMerger>);
    static FInitializer hook(&PAudioMerger::startUp, "PAudioMerger");
}

} // namespace lumetra
