/*
 * Keeps an empty record file ready for a channel and turns it into a take. createRecordFile makes
 * and closes the file beforehand; startRecording needs it, wraps it in a segment and sends that to
 * the channel's output; stopRecording brings the header up to date, sets the segment's bounds and
 * sends it again. Changes of name, folder or format replace waiting files, but not while any
 * channel records. Files that hold a take are let go and stay on disk, unless a write error makes
 * the device delete them.
 */
#include "zovhost/deck/PAudioDevice.h"

#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/formats/BroadcastAttributes.h"
#include "audio/files/streams/AudioFile.h"
#include "devices/core/PPort.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/fsmeta/FsMeta.h"
#include "zovhost/deck/ZOVEngineStatus.h"
#include "zovhost/deck/ZOVNotes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lumetra {

namespace {

const char* const kUndefined = "Undefined";

std::string validName(std::string name)
{
    CmStr text(name.c_str());
    FNFileSystem::getNativeFileSystem().makeValidName(text);
    return text.text();
}

} // namespace

// Goes through the setters so that the references held on the segment and the file are released.
PAudioChannel::~PAudioChannel()
{
    setRecordSegment(nullptr);
    setRecordFile(nullptr);
}

// Holds one reference to the segment. The new one is retained before the old one is released, and
// setting the same segment again changes no count.
void PAudioChannel::setRecordSegment(PAudioSegment* segment)
{
    if (segment == segment_)
        return;
    if (segment)
        segment->retain();
    if (segment_)
        segment_->release();
    segment_ = segment;
}

void PAudioChannel::setRecordFile(AudioFile* file)
{
    if (file == file_)
        return;
    if (file)
        file->retain();
    if (file_)
        file_->release();
    file_ = file;
    // A file attached while a take runs counts as used from the start, which later keeps
    // deleteRecordFile from deleting it.
    fileUsed_ = takeRunning_;
}

void PAudioChannel::setName(const char* name)
{
    // Null is treated as an empty name. The cut comes after the clean-up and counts bytes.
    std::string valid = validName(name ? name : "");
    if (valid.size() > size_t(kMaxNameLength))
        valid.resize(size_t(kMaxNameLength));
    name_ = std::move(valid);
    counter_ = 0;
}

// Each call uses up a number: "Bass" gives "Bass_00", then "Bass_01", and after 99 the number
// simply grows to three digits. The cleaned name is stored back, so getName shows "a_b" after
// "a.b".
std::string PAudioChannel::makeFileName()
{
    // No '.' in a file's base name: the extension stays the only one and ".." never forms.
    std::replace(name_.begin(), name_.end(), '.', '_');
    name_ = validName(name_);
    char number[16];
    std::snprintf(number, sizeof number, "_%02d", int(counter_));
    ++counter_;
    return name_ + number;
}

PAudioDevice::PAudioDevice() : PAudioDevice("Audio Device", kRecordChannels) {}

// The count is clamped to 0..kRecordChannels, because channel() and the loops over channels_ use
// it as their bound.
PAudioDevice::PAudioDevice(const char* name, int32_t recordChannels)
    : PDevice(name), recordChannels_(recordChannels < 0 ? 0 : recordChannels > kRecordChannels ? kRecordChannels : recordChannels)
{
}

// startRecording posts messages to this device; one still waiting must not arrive after it is
// gone.
PAudioDevice::~PAudioDevice()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// The single range check for channel indices: callers test for null instead of checking the index
// themselves.
PAudioChannel* PAudioDevice::channel(int32_t index) const
{
    if (index < 0 || index >= recordChannels_)
        return nullptr;
    return const_cast<PAudioChannel*>(&channels_[size_t(index)]);
}

void PAudioDevice::setChannelName(int32_t index, const char* name)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return;
    c->setName(name);
    // During a recording the name is only stored, and the current file keeps its old one.
    if (!isRecording())
        renewRecordFile(index);
}

const char* PAudioDevice::getChannelName(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c ? c->getName().c_str() : kUndefined;
}

void PAudioDevice::setChannelStereo(int32_t index, bool stereo)
{
    PAudioChannel* c = channel(index);
    if (!c || c->isStereo() == stereo)
        return;
    // The channel count is fixed when the file is created, so a waiting mono file cannot serve as
    // stereo and has to be replaced.
    c->setStereo(stereo);
    renewRecordFile(index);
}

bool PAudioDevice::isChannelStereo(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c && c->isStereo();
}

// A folder that was set wins over the default. The result is empty when there is no data home
// either, and createRecordFile then fails.
std::string PAudioDevice::getRecordFolder() const
{
    if (!recordFolder_.empty())
        return recordFolder_;
    const std::string data = fsmeta::dataHome();
    return data.empty() ? std::string() : data + "/Lumetra/Audio";
}

void PAudioDevice::setRecordFolder(const std::string& folder)
{
    if (folder == recordFolder_)
        return;
    recordFolder_ = folder;
    renewRecordFiles();
}

// Follows the active project: its "Audio" folder becomes the record folder. With no project
// folder, or if "Audio" cannot be created, the previous setting stays.
void PAudioDevice::update(CmObject* sender, int32_t hint)
{
    PDevice::update(sender, hint);
    MRoot* root = MProject::instance().getActiveRoot();
    FNPath* working = root ? root->getWorkingDirectory() : nullptr;
    if (!working)
        return;
    const std::filesystem::path audio = std::filesystem::path(working->nativePath()) / "Audio";
    std::error_code error;
    if (std::filesystem::is_directory(audio, error) || std::filesystem::create_directories(audio, error))
        setRecordFolder(audio.string());
}

bool PAudioDevice::createRecordFile(int32_t index)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return false;
    // A file that is already waiting counts as success and is not replaced.
    if (c->getRecordFile())
        return true;
    const std::string folder = getRecordFolder();
    std::error_code error;
    // create_directories also returns false when the folder already exists, so only false together
    // with an error is a failure.
    if (folder.empty() || (!std::filesystem::create_directories(folder, error) && error)) {
        showAudioNote("Could not create record file!");
        return false;
    }
    // The next name whose file does not exist yet: a take never replaces a file. The
    // counter has no end, but a folder holds finitely many names.
    // Names are in the application's encoding; the file system gets them in UTF-8.
    const FNPath parent(folder.c_str(), kPathFolder);
    const char* extension = isRecordFileTypeAiff() ? ".aif" : ".wav";
    std::string path;
    // If Bass_00.wav exists, the next round tries Bass_01.wav. exists() follows links and misses
    // one whose target is gone, so is_symlink is asked as well. An empty path ends the loop and is
    // handled below.
    do
        path = FNPath((c->makeFileName() + extension).c_str(), parent, kPathFile).nativePath();
    while (!path.empty() && (std::filesystem::exists(path, error) || std::filesystem::is_symlink(path, error)));
    if (path.empty()) {
        showAudioNote("Could not create record file!");
        return false;
    }
    auto* native = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(native);
    native->release();
    file->setNumChannels(c->isStereo() ? 2 : 1);
    file->setSampleRate(sampleRate_);
    file->setBitsPerSample(resolution_);
    // 32 bits means float samples; every other resolution is stored as signed integers.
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
    // The channel retains the file, so the reference from new is given up right after.
    c->setRecordFile(file);
    file->release();
    return true;
}

// True means that the channel has no file any more, including when it had none. A take on any
// channel blocks the deletion.
bool PAudioDevice::deleteRecordFile(int32_t index)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return false;
    AudioFile* file = c->getRecordFile();
    if (!file)
        return true;
    if (isRecording())
        return false;
    // A file a take went to is the take's, even before its clip holds it.
    if (!c->isFileUsed() && file->getLength() <= 0)
        file->closeAndDelete();
    // Reached for used or non-empty files too: they lose only the channel's reference and stay on
    // disk.
    c->setRecordFile(nullptr);
    return true;
}

bool PAudioDevice::releaseRecordFile(int32_t index)
{
    PAudioChannel* c = channel(index);
    if (!c || !c->getRecordFile())
        return false;
    // Leaves the file on disk even if it is empty and, unlike deleteRecordFile, does not ask
    // whether a take is running.
    c->setRecordFile(nullptr);
    return false;
}

AudioFile* PAudioDevice::getRecordFile(int32_t index) const
{
    const PAudioChannel* c = channel(index);
    return c ? c->getRecordFile() : nullptr;
}

std::string PAudioDevice::getRecordFilePath(int32_t index) const
{
    AudioFile* file = getRecordFile(index);
    const auto* path = file ? dynamic_cast<const FNPath*>(file->getPath()) : nullptr;
    return path ? path->nativePath() : std::string();
}

// Marks the channel as recording without a segment, which is why isRecording looks at both.
void PAudioDevice::beginTake(int32_t index, double seconds)
{
    if (PAudioChannel* c = channel(index)) {
        c->setTakeTimes(seconds, 0.0);
        c->setTakeRunning(true);
    }
}

void PAudioDevice::endTake(int32_t index, double recordedSeconds, double seconds)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return;
    // A take that never began starts where its recorded length says it did.
    const double start = c->getTakeStart() >= 0.0 ? c->getTakeStart() : seconds - recordedSeconds;
    c->setTakeTimes(start, recordedSeconds);
    c->setTakeRunning(false);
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

// Only channels that already have a file get a new one.
void PAudioDevice::renewRecordFiles()
{
    for (int32_t i = 0; i < recordChannels_; ++i)
        if (getRecordFile(i))
            renewRecordFile(i);
}

void PAudioDevice::renewRecordFile(int32_t index)
{
    PAudioChannel* c = channel(index);
    if (!c)
        return;
    // Numbering restarts even if the file cannot be replaced now. Deleting comes before creating,
    // so the name just freed can be used again.
    c->resetNameCounter();
    if (c->getRecordFile() && !isRecording() && deleteRecordFile(index))
        createRecordFile(index);
}

// Speaks for the whole device: one running channel is enough to hold back file changes on all of
// them.
bool PAudioDevice::isRecording() const
{
    for (int32_t i = 0; i < recordChannels_; ++i)
        if (channels_[size_t(i)].isTakeRunning() || channels_[size_t(i)].getRecordSegment())
            return true;
    return false;
}

// Calling it again during a take returns true and sends no second event. It does not create the
// file itself: without one it returns false.
bool PAudioDevice::startRecording(int32_t index, double seconds)
{
    PAudioChannel* c = channel(index);
    if (c && c->getRecordSegment())
        return true;
    PPort* output = getOutput(index);
    if (!output || !c || !c->getRecordFile())
        return false;
    // An error left from an earlier take would otherwise make stopRecording discard this one.
    clearRecordWriteError(index);
    auto* segment = new PAudioSegment(c->getRecordFile());
    segment->setStart(seconds);
    segment->setFlag(kRecordSegmentFlag, true);
    c->setRecordSegment(segment);
    c->setTakeRunning(true);
    output->sendEvent(segment);
    segment->release();
    // The date and time of the take are set in handleMessage, through the messenger if there is
    // one.
    auto* message = new FMessage("SetRecTimes");
    message->setInt("Channel", index);
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        messenger->post(this, message);
    } else {
        // With no messenger the times are set at once, and only here is the message released by
        // this method.
        handleMessage(message);
        message->release();
    }
    return true;
}

bool PAudioDevice::stopRecording(int32_t index, double fileStartSeconds, double endSeconds)
{
    PAudioChannel* c = channel(index);
    PPort* output = getOutput(index);
    if (!output || !c || !c->getRecordFile() || !c->getRecordSegment())
        return false;
    const int32_t error = recordWriteError(index);
    // The header is completed only for a good take; after an error the file is deleted below
    // anyway.
    if (error == 0)
        writeBroadcastInfo(index);
    PAudioSegment* segment = c->getRecordSegment();
    // Clearing the channel's segment drops its reference, but the segment is still needed for the
    // event.
    segment->retain();
    // The offset is where the take begins inside its file: start 10.0 with the file starting at
    // 9.5 gives 0.5.
    segment->setOffset(segment->getStart() - fileStartSeconds);
    segment->setEnd(endSeconds);
    segment->setFlag(kRecordSegmentFlag, false);
    segment->setFlag(kDiscardedSegmentFlag, error != 0);
    // Cleared before the event goes out, so this channel no longer counts as recording when the
    // receiver handles it.
    c->setRecordSegment(nullptr);
    c->setTakeRunning(false);
    output->sendEvent(segment);
    segment->release();
    if (error != 0)
        discardRecordFile(index, error);
    return true;
}

void PAudioDevice::discardRecordFile(int32_t index, int32_t error)
{
    // The file lacks audio the take counted: a take the user would trust is worse than none.
    PAudioChannel* c = channel(index);
    AudioFile* file = c ? c->getRecordFile() : nullptr;
    if (!file)
        return;
    // The path has to be read while the channel still has the file; both the list and the note
    // need it.
    const std::string path = getRecordFilePath(index);
    file->closeAndDelete();
    c->setRecordFile(nullptr);
    discarded_.push_back(path);
    CmStr reason;
    ZOVEngineStatus::diskErrorText(error, reason);
    showAudioNote("The take could not be written to %s", "\"" + path + "\"" +
                                                             (reason.isEmpty() ? std::string() : ": " + std::string(reason.text())));
}

bool PAudioDevice::writeBroadcastInfo(int32_t index)
{
    PAudioChannel* c = channel(index);
    AudioFile* file = c ? c->getRecordFile() : nullptr;
    if (!file)
        return true;
    if (auto* broadcast = dynamic_cast<BroadcastAttributes*>(file->getObjectAttribute("Broadcast Attributes"))) {
        broadcast->setOriginationDate(c->getRecordDate());
        broadcast->setOriginationTime(c->getRecordTime());
    }
    // The engine wrote the frames behind the header: the length comes from the file's size
    // and goes into the header, so that every reader finds all of them.
    if (file->openInMode(kAudioOpenReadUpdate)) {
        file->refreshLength();
        file->flushHeader(true);
        file->close();
    } else {
        file->refreshLength();
    }
    return true;
}

CmDate PAudioDevice::getRecordDate(int32_t index) const
{
    PAudioChannel* c = channel(index);
    return c ? c->getRecordDate() : CmDate();
}

CmTime PAudioDevice::getRecordTime(int32_t index) const
{
    PAudioChannel* c = channel(index);
    return c ? c->getRecordTime() : CmTime();
}

void PAudioDevice::setDeviceSampleRate(double rate)
{
    if (rate <= 0.0 || rate == sampleRate_)
        return;
    sampleRate_ = rate;
    rebuildSamplesDomain();
    // Waiting files were created with the old rate and have to be made again.
    renewRecordFiles();
}

void PAudioDevice::setDeviceResolution(int32_t bits)
{
    if (bits == resolution_)
        return;
    resolution_ = bits;
    renewRecordFiles();
}

// Empty waiting files disappear from disk and files with a take are only let go; during a
// recording nothing changes.
bool PAudioDevice::deactivatePorts(bool)
{
    for (int32_t i = 0; i < recordChannels_; ++i)
        deleteRecordFile(i);
    return true;
}

bool PAudioDevice::handleMessage(FMessage* message)
{
    if (message && message->is("SetRecTimes")) {
        // An index out of range sets nothing, yet the message still counts as handled.
        if (PAudioChannel* c = channel(message->getInt("Channel"))) {
            c->getRecordDate().setToday();
            c->getRecordTime().setNow();
        }
        return true;
    }
    return PDevice::handleMessage(message);
}

void registerAudioDeviceClasses()
{
    registerClass<PAudioDevice>(PDevice::classRecord(), &createDefaultInstance<PAudioDevice>);
}

} // namespace lumetra
