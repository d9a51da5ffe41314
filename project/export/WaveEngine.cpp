#include "project/export/WaveEngine.h"

#include "audio/files/formats/WaveFileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/files/FFileType.h"
#include "transport/TGTransport.h"

#include <cmath>
#include <filesystem>

namespace lumetra {

namespace {

constexpr const char* kSettingsSection = "WaveEngine";

bool knownSampleSize(int32_t bytes) { return bytes >= 1 && bytes <= 4; }

} // namespace

struct WaveEngine::Output {
    TemporaryOutput temporary;
    AudioFile* file = nullptr;
    int64_t bytes = 0;
    int32_t frameBytes = 0;

    ~Output()
    {
        if (file) {
            file->close();
            file->release();
        }
    }
};

WaveEngine::WaveEngine()
{
    littleEndian_ = true;
    channels_ = 2;
    sampleSize_ = 2;
    float_ = false;
}

WaveEngine::~WaveEngine() { dropOutputs(); }

CmObject* WaveEngine::create(CmObject*) { return new WaveEngine(); }

void WaveEngine::setFormat(int32_t channels, int32_t sampleSize, uint32_t sampleRate, bool floatSamples)
{
    channels_ = channels;
    sampleSize_ = sampleSize;
    requestedRate_ = sampleRate;
    floatSamples_ = floatSamples;
    unsigned_ = sampleSize == 1; // 8-bit Wave data is offset by 128
    float_ = sampleSize == 4 && floatSamples;
}

uint32_t WaveEngine::getSampleRate() const
{
    if (requestedRate_ != 0)
        return requestedRate_;
    const float rate = TGTransport::instance().getSampleRate();
    return rate > 0.0f ? uint32_t(std::lround(rate)) : sampleRate_;
}

bool WaveEngine::prepare()
{
    if (channels_ >= 3)
        channels_ = speakerChannels_;
    return channels_ >= 1 && knownSampleSize(sampleSize_);
}

void WaveEngine::setChannelMask(uint32_t mask, const std::vector<int32_t>& order, int32_t speakers)
{
    channelMask_ = mask;
    channelOrder_ = order;
    speakerChannels_ = speakers;
}

const FFileType* WaveEngine::getFileType() const { return WaveFileHandler::getFileType(0); }

void WaveEngine::loadSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, false);
    if (!section)
        return;
    int32_t value = 0;
    if (section->lookupInt("Channels", value) && value >= 1 && value <= kMaxChannels)
        channels_ = value;
    if (section->lookupInt("Sample Size", value) && knownSampleSize(value))
        setFormat(channels_, value, requestedRate_, floatSamples_);
    if (section->lookupInt("Sample Rate", value) && value >= 0 && value <= int32_t(WaveFileHandler::kMaxSampleRate))
        requestedRate_ = uint32_t(value);
    if (section->lookupInt("Split", value))
        split_ = value != 0;
}

void WaveEngine::saveSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, true);
    if (!section)
        return;
    section->setInt("Channels", channels_);
    section->setInt("Sample Size", sampleSize_);
    section->setInt("Sample Rate", int32_t(requestedRate_));
    section->setInt("Split", split_ ? 1 : 0);
}

std::string WaveEngine::splitTarget(const std::string& target, int32_t index, int32_t channels)
{
    const size_t slash = target.rfind('/');
    const size_t dot = target.rfind('.');
    const size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : target.size();
    // Appended piece by piece: GCC 12 misreads `" " + std::to_string(…)` inlined here as an
    // overlapping copy (-Wrestrict, GCC bug 105651).
    std::string split = target.substr(0, stem);
    if (channels == 2)
        split += index == 0 ? " L" : " R";
    else
        split += ' ' + std::to_string(index + 1);
    split += target.substr(stem);
    return split;
}

void WaveEngine::dropOutputs() { files_.clear(); }

bool WaveEngine::open(const FNPath& path)
{
    dropOutputs();
    outputs_.clear();
    const uint32_t rate = getSampleRate();
    if (channels_ < 1 || channels_ > kMaxChannels || !knownSampleSize(sampleSize_) || rate == 0 ||
        rate > uint32_t(WaveFileHandler::kMaxSampleRate))
        return false;
    const FFileType* type = getFileType();
    const std::string target = path.nativePath();
    if (!type || target.empty() || target.back() == '/' || std::filesystem::is_directory(target))
        return false;
    const bool split = split_ && channels_ > 1;
    const int32_t files = split ? channels_ : 1;
    const int32_t fileChannels = split ? 1 : channels_;
    for (int32_t i = 0; i < files; ++i) {
        auto output = std::make_unique<Output>();
        const std::string name = split ? splitTarget(target, i, channels_) : target;
        if (!output->temporary.reserve(name)) {
            dropOutputs();
            return false;
        }
        auto* temporaryPath = new FNPath(output->temporary.temporaryPath().c_str(), kPathFile);
        temporaryPath->setFileType(*type);
        output->file = new AudioFile(temporaryPath);
        temporaryPath->release();
        AudioFile* file = output->file;
        file->setSampleRate(double(rate));
        file->setNumChannels(fileChannels);
        file->setBitsPerSample(8 * sampleSize_);
        file->setSampleType(float_ ? kSampleFloat
                            : sampleSize_ == 1                ? kSampleUnsigned
                                                              : kSampleSigned);
        if (!file->create()) {
            dropOutputs();
            return false;
        }
        output->frameBytes = fileChannels * sampleSize_;
        files_.push_back(std::move(output));
        outputs_.emplace_back(name.c_str(), kPathFile);
    }
    return true;
}

int32_t WaveEngine::write(int32_t channel, int32_t byteCount, const void* data)
{
    const bool split = files_.size() > 1;
    if (files_.empty() || channel < 0 || (split ? size_t(channel) >= files_.size() : channel != 0) || byteCount < 0)
        return -1;
    if (byteCount == 0)
        return 0;
    Output& out = *files_[size_t(channel)];
    if (!data || byteCount % out.frameBytes != 0 || out.bytes + byteCount > kMaxDataBytes)
        return -1;
    const int64_t frames = byteCount / out.frameBytes;
    if (out.file->writeFrames(frames, data) != frames)
        return -1;
    out.bytes += byteCount;
    return byteCount;
}

bool WaveEngine::close(bool commit)
{
    bool ok = commit;
    for (auto& output : files_) {
        AudioFile* file = output->file;
        if (!file)
            continue;
        if (ok) {
            AudioFileHandler* handler = file->getHandler();
            ok = handler && handler->updateHeader(true);
        }
        // The close writes what the buffer held: a refusal then fails the export too.
        ok = file->close() && ok;
        file->release();
        output->file = nullptr;
    }
    // Every output is finished before any takes its target's place.
    for (auto& output : files_)
        if (ok)
            ok = output->temporary.commit();
        else
            output->temporary.discard();
    dropOutputs();
    if (!commit)
        return true;
    return ok;
}

void registerWaveEngineClasses()
{
    registerClass<CoderEngine>(FShared::classRecord(), nullptr);
    registerClass<WaveEngine>(CoderEngine::classRecord(), &createDefaultInstance<WaveEngine>);
    FComponentManager::registerComponent(CoderEngine::kCategory, "WaveEngine", FComponent::kAnyNumber,
                                         &WaveEngine::create);
}

} // namespace lumetra
