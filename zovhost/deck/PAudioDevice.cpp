#include "zovhost/deck/PAudioDevice.h"

#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"
#include "platform/fsmeta/FsMeta.h"
#include "zovhost/deck/ZOVNotes.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lumetra {

namespace {

const char* const kUndefined = "Undefined";

// Cuts at most to `limit` bytes without splitting a UTF-8 sequence.
void cutTo(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

} // namespace

PAudioChannel::~PAudioChannel() { setRecordFile(nullptr); }

void PAudioChannel::setRecordFile(AudioFile* file)
{
    if (file == file_)
        return;
    if (file)
        file->retain();
    if (file_)
        file_->release();
    file_ = file;
}

PAudioDevice::PAudioDevice() : PAudioDevice("Audio Device", kRecordChannels) {}

PAudioDevice::PAudioDevice(const char* name, int32_t recordChannels)
    : PDevice(name), recordChannels_(recordChannels < 0 ? 0 : recordChannels > kRecordChannels ? kRecordChannels : recordChannels)
{
}

PAudioDevice::~PAudioDevice() = default;

PAudioChannel* PAudioDevice::channel(int32_t index) const
{
    if (index < 0 || index >= recordChannels_)
        return nullptr;
    return const_cast<PAudioChannel*>(&channels_[size_t(index)]);
}

void PAudioDevice::setChannelName(int32_t index, const char* name)
{
    if (PAudioChannel* c = channel(index))
        c->setName(name);
}

const char* PAudioDevice::getChannelName(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c && !c->getName().empty() ? c->getName().c_str() : kUndefined;
}

void PAudioDevice::setChannelStereo(int32_t index, bool stereo)
{
    if (PAudioChannel* c = channel(index))
        c->setStereo(stereo);
}

bool PAudioDevice::isChannelStereo(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c && c->isStereo();
}

std::string PAudioDevice::getRecordFolder() const
{
    if (!recordFolder_.empty())
        return recordFolder_;
    const std::string data = fsmeta::dataHome();
    return data.empty() ? std::string() : data + "/Lumetra/Audio";
}

std::string PAudioDevice::safeFileComponent(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        out += (c == '/' || c == '\0') ? '_' : c;
    if (out.empty() || out == "." || out == "..")
        out = "Audio";
    cutTo(out, kMaxNameBytes);
    return out;
}

std::string PAudioDevice::recordFileName(int32_t index, int32_t take) const
{
    if (!channel(index))
        return {};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%02d%s", take, isRecordFileTypeAiff() ? ".aif" : ".wav");
    std::string base = safeFileComponent(getChannelName(index));
    cutTo(base, kMaxNameBytes - std::string(suffix).size());
    return base + suffix;
}

bool PAudioDevice::createRecordFile(int32_t index)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return false;
    const std::string folder = getRecordFolder();
    std::error_code error;
    if (folder.empty() || (!std::filesystem::create_directories(folder, error) && error)) {
        showAudioNote("Could not create record file!");
        return false;
    }
    // The next take number whose file does not exist yet: a take never replaces a file.
    std::string path;
    for (int32_t tries = 0; tries < 10000; ++tries) {
        path = folder + "/" + recordFileName(index, c->nextTake());
        if (!std::filesystem::exists(path, error))
            break;
    }
    auto* native = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(native);
    native->release();
    file->setNumChannels(c->isStereo() ? 2 : 1);
    file->setSampleRate(sampleRate_);
    file->setBitsPerSample(resolution_);
    file->setSampleType(resolution_ == 32 ? kSampleFloat : kSampleSigned);
    file->fixFrameSize();
    // The header goes out with the close: a disk that refuses it leaves no record file.
    const bool created = file->create();
    if (!created || !file->close()) {
        // The path was free: whatever is there now is this attempt's.
        file->closeAndDelete();
        file->release();
        showAudioNote("Could not create record file!");
        return false;
    }
    c->setRecordFile(file);
    file->release();
    return true;
}

void PAudioDevice::deleteRecordFile(int32_t index)
{
    PAudioChannel* c = channel(index);
    if (!c || !c->getRecordFile())
        return;
    AudioFile* file = c->getRecordFile();
    if (file->getLength() <= 0)
        file->closeAndDelete();
    c->setRecordFile(nullptr);
}

void PAudioDevice::closeRecordFile(int32_t index)
{
    if (PAudioChannel* c = channel(index))
        c->setRecordFile(nullptr);
}

AudioFile* PAudioDevice::getRecordFile(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c ? c->getRecordFile() : nullptr;
}

std::string PAudioDevice::getRecordFilePath(int32_t index) const
{
    AudioFile* file = getRecordFile(index);
    FPath* path = file ? file->getPath() : nullptr;
    return path ? std::string(path->fullPath().text()) : std::string();
}

void PAudioDevice::beginTake(int32_t index, double seconds)
{
    if (PAudioChannel* c = channel(index))
        c->setTakeTimes(seconds, 0.0);
}

void PAudioDevice::endTake(int32_t index, double recordedSeconds, double seconds)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return;
    // A take that never began starts where its recorded length says it did.
    const double start = c->getTakeStart() >= 0.0 ? c->getTakeStart() : seconds - recordedSeconds;
    c->setTakeTimes(start, recordedSeconds);
}

double PAudioDevice::getTakeStart(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c ? c->getTakeStart() : -1.0;
}

double PAudioDevice::getTakeLength(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c ? c->getTakeLength() : 0.0;
}

bool PAudioDevice::setRecordFileType(int32_t type)
{
    if (type < 0 || type >= 2 || type == recordFileType_)
        return false;
    recordFileType_ = type;
    recordFileTypeChanged();
    return true;
}

void PAudioDevice::recordFileTypeChanged() { renewRecordFiles(); }

void PAudioDevice::renewRecordFiles()
{
    for (int32_t i = 0; i < recordChannels_; ++i)
        if (getRecordFile(i))
            renewRecordFile(i);
}

void PAudioDevice::renewRecordFile(int32_t index)
{
    deleteRecordFile(index);
    createRecordFile(index);
}

void PAudioDevice::setDeviceSampleRate(double rate)
{
    if (rate <= 0.0)
        return;
    sampleRate_ = rate;
    rebuildSamplesDomain();
}

bool PAudioDevice::deactivatePorts(bool)
{
    for (int32_t i = 0; i < recordChannels_; ++i)
        closeRecordFile(i);
    return true;
}

bool PAudioDevice::handleMessage(FMessage* message)
{
    if (message && message->is("SetRecTimes")) {
        if (PAudioChannel* c = channel(message->getInt("Channel")))
            c->setTakeTimes(-1.0, 0.0);
        return true;
    }
    return PDevice::handleMessage(message);
}

void registerAudioDeviceClasses()
{
    registerClass<PAudioDevice>(PDevice::classRecord(), &createDefaultInstance<PAudioDevice>);
}

} // namespace lumetra
