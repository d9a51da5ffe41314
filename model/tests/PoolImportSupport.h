#pragma once
// What the tests of the pool's import, conversion and media management share: a clip
// double over a real audio file (its rate, bits, length and stream are the file's), the
// factory that makes such clips, Wave files written through the audio file writers, and
// a project root with a working directory in a temporary folder.
#include "model/tests/PoolTestSupport.h"
#include "model/tests/ProjectFixture.h"

#include "foundation/settings/FDefaultPool.h"
#include "model/PPoolImportOptions.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"

#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FInitializer.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PPool.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {

class FileClip : public PAudioClip {
    LUMETRA_DECLARE_CLASS(FileClip, PAudioClip)
public:
    explicit FileClip(AudioFile* file = nullptr)
        : PAudioClip(file ? file->getPath() : nullptr, file ? file->getLength() : 0, file ? file->getSampleRate() : 0.0),
          file_(file)
    {
        if (file_)
            file_->retain();
    }
    FileClip(const FileClip& other)
        : PAudioClip(other), copyable(other.copyable), edited(other.edited), file_(other.file_)
    {
        if (file_)
            file_->retain();
    }
    ~FileClip() override
    {
        if (file_)
            file_->release();
    }
    CmObject* clone() const override { return new FileClip(*this); }

    int64_t getLength() const override { return file_ ? file_->getLength() : 0; }
    double getSampleRate() const override { return file_ ? file_->getSampleRate() : 0.0; }
    int32_t getBitsPerSample() const override { return file_ ? file_->getBitsPerSample() : 0; }
    int32_t getChannelCount() const override { return file_ ? file_->getNumChannels() : 0; }
    bool isEdited() const override { return edited; }
    AudioStream* getAudioStream() const override { return hideStream ? nullptr : file_; }
    bool canCopyWithoutConversion() const override { return copyable; }
    bool freezeEdits(int32_t, FPath*, ProgressForwarder*) override { return ++frozen, true; }
    // The clip plays the file from now on; refuseReplace stands for a clip that cannot.
    bool replaceFile(AudioFile* file, int32_t flag) override
    {
        replacedWith.push_back(flag);
        if (refuseReplace || !file)
            return false;
        file->retain();
        if (file_)
            file_->release();
        file_ = file;
        setPath(file->getPath(), 0);
        return true;
    }
    AudioFile* getAudioFileObject() const { return file_; }

    bool copyable = true;
    bool edited = false;
    bool refuseReplace = false;
    int32_t frozen = 0; // freezeEdits calls
    bool hideStream = false; // a clip whose audio cannot be read
    std::vector<int32_t> replacedWith; // the flags replaceFile was called with

private:
    AudioFile* file_ = nullptr; // counted
};

// Whether the start-up list held the pool's hook "PPool" before the hooks ran.
inline bool& poolHookWasListed()
{
    static bool listed = false;
    return listed;
}

// The clip doubles, the factory of file clips, and the start-up hooks (the file handlers
// register there), once.
inline void registerFileClips()
{
    static const bool done = [] {
        for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
            poolHookWasListed() = poolHookWasListed() || std::string(FInitializer::getHook(i)->getName()) == "PPool";
        FInitializer::runAll();
        registerClipDoubles();
        registerClass<FileClip>(PAudioClip::classRecord(), &createDefaultInstance<FileClip>, 0);
        PPool::registerMediaClass("FileClip");
        return true;
    }();
    (void)done;
    PAudioMediaFactory factory;
    factory.fromPath = [](FPath* path) -> PMediaDescriptor* {
        auto* file = new AudioFile(path);
        auto* clip = file->isValid() ? new FileClip(file) : nullptr;
        file->release();
        return clip;
    };
    factory.fromAudioFile = [](AudioFile* file) -> PMediaDescriptor* { return file ? new FileClip(file) : nullptr; };
    registerAudioMediaFactory(factory);
}

// Writes a Wave or AIFF file (by the extension) of a ramp through the file writers; the
// samples are (frame * 37 + channel) scaled to the width. The file object is closed.
inline bool writeAudioFile(const std::string& path, double rate, int32_t bits, int32_t channels, int64_t frames)
{
    auto* native = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(native);
    native->release();
    file->setSampleRate(rate);
    file->setNumChannels(channels);
    file->setBitsPerSample(bits);
    file->setSampleType(bits == 32 ? kSampleFloat : bits == 8 ? kSampleUnsigned : kSampleSigned);
    file->fixFrameSize();
    bool ok = file->create();
    const int32_t frameSize = file->getBytesPerFrame();
    std::vector<uint8_t> block(size_t(frameSize) * 4096, 0);
    for (int64_t done = 0; ok && done < frames;) {
        const int64_t n = std::min<int64_t>(4096, frames - done);
        for (int64_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c) {
                uint8_t* at = block.data() + size_t(i * frameSize + c * (frameSize / channels));
                const uint32_t value = uint32_t((done + i) * 37 + c);
                for (int32_t b = 0; b < frameSize / channels; ++b)
                    at[b] = uint8_t(value >> (8 * (b % 4)));
            }
        ok = file->writeFrames(n, block.data()) == n;
        done += n;
    }
    ok = file->close() && ok;
    file->release();
    return ok;
}

// The file's format as its header says.
struct FileFormat {
    double rate = 0;
    int32_t bits = 0;
    int32_t channels = 0;
    int32_t type = -1;
    int64_t frames = 0;
};
inline FileFormat formatOf(const std::string& path)
{
    auto* native = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(native);
    native->release();
    FileFormat format;
    if (file->isValid()) {
        format.rate = file->getSampleRate();
        format.bits = file->getBitsPerSample();
        format.channels = file->getNumChannels();
        format.type = file->getSampleType();
        format.frames = file->getLength();
    }
    file->release();
    return format;
}

// A clip over the file (one reference for the caller); none when it cannot be read.
inline FileClip* fileClip(const std::string& path)
{
    auto* native = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(native);
    native->release();
    FileClip* clip = file->isValid() ? new FileClip(file) : nullptr;
    file->release();
    return clip;
}

// The files of a folder by name, sorted.
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A project whose working directory "Project" (with its "Audio" folder) and a folder
// "Outside" lie in a temporary folder, at 44100 Hz and 16 bits, with the scripted alerts,
// progress displays and modal dialogs.
class PoolMediaFixture : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        registerFileClips();
        PPool::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
        dialogs::setModalDialogBackend(&modal);
        FDefaultPool::removeSection("PPool", 0);
        FDefaultPool::removeSection(PPoolConvertOptionsDialog::kSection, 0);
        pool = root->getPool();
        project = temp / "Project";
        outside = temp / "Outside";
        std::filesystem::create_directories(project + "/Audio");
        std::filesystem::create_directories(outside);
        Ref<FNPath> wd(nativePath(project, kPathFolder));
        root->setWorkingDirectory(wd.get());
        root->setSampleRate(44100.0f);
        root->setRecordBits(16.0f);
    }
    void TearDown() override
    {
        // The root's pool goes first, while the scripted alerts still answer its offer
        // to delete new files (unanswered: the files stay).
        ProjectFixture::TearDown();
        dialogs::setAlertBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        fsmeta::setVolumeSpaceForTesting(nullptr);
        FDefaultPool::removeSection("PPool", 0);
        FDefaultPool::removeSection(PPoolConvertOptionsDialog::kSection, 0);
        PPool::resetForTesting();
    }
    // A clip over a new Wave file in the folder.
    Ref<FileClip> clipIn(const std::string& folder, const std::string& name, double rate, int32_t bits,
                         int64_t frames = 1000, int32_t channels = 2)
    {
        EXPECT_TRUE(writeAudioFile(folder + "/" + name, rate, bits, channels, frames));
        return Ref<FileClip>(fileClip(folder + "/" + name));
    }
    static std::string fileOf(const PMediaDescriptor* item) { return item->getFile(0)->fullPath().text(); }

    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;
    dialogs::ScriptedModalDialogs modal;
    testing::TempFolder temp;
    std::string project, outside;
    PPool* pool = nullptr;
};

} // namespace lumetra::test
