// The pool's import step: what the pool holds for an imported item (the item, an equal
// one, a new version, or a clip on a copy or conversion of its file in the "Audio"
// folder), the disk-space estimate and the shared copy routines.
#include "audio/files/streams/ALSampleRateConverter.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "model/ConversionCore.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPoolSupport.h"
#include "model/PPoolImportOptions.h"
#include "model/ProgressDisplayForwarder.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace lumetra {

using pool_detail::Ref;

namespace {

// A volume and the bytes still free on it.
struct VolumeSpace {
    // The device number identifies the volume, so two paths on one disk compare equal here
    // whatever their folders are.
    uint64_t volume = 0;
    // Signed, because hasSpaceFor subtracts each item's estimate from it and the result may drop
    // below zero.
    int64_t freeBytes = 0;
};

// Fills space only when both queries succeed; on failure it returns false and leaves space as it
// was. The path must exist, since stat reads the device from the file system entry itself.
bool volumeOf(const std::string& nativePath, VolumeSpace& space)
{
    struct stat info {};
    uint64_t freeBytes = 0;
    if (::stat(nativePath.c_str(), &info) != 0 || !fsmeta::volumeSpace(nativePath.c_str(), freeBytes))
        return false;
    space.volume = uint64_t(info.st_dev);
    // The system's count is unsigned, so it is capped at INT64_MAX before the cast; a larger value
    // would otherwise turn negative and look like a full disk.
    space.freeBytes = int64_t(std::min<uint64_t>(freeBytes, INT64_MAX));
    return true;
}

std::string nativeText(const FPath* path)
{
    // The cast also yields null for a null path, so callers may pass what getFile returned without
    // testing it first.
    auto* native = dynamic_cast<const FNPath*>(path);
    return native ? native->nativePath() : std::string();
}

// The file's size in bytes, 64-bit: audio files pass 4 GiB.
int64_t fileSize(const FPath* path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(nativeText(path), error);
    // A file whose size cannot be read counts as 0 bytes, so it adds nothing to the space estimate
    // rather than stopping it.
    return error ? 0 : int64_t(size);
}

} // namespace

// Not merely beside a folder whose name starts the same.
bool PPool::liesInFolder(const FPath* file, const FNPath& folder)
{
    auto* native = dynamic_cast<const FNPath*>(file);
    if (!native)
        return false;
    std::string base = folder.nativePath();
    const std::string text = native->nativePath();
    if (base.empty() || text.empty())
        return false;
    // The closing slash makes the comparison end at a folder boundary: "/p/Audio" becomes
    // "/p/Audio/", which "/p/Audio/a.wav" starts with and "/p/Audio 2/a.wav" does not.
    if (base.back() != '/')
        base += '/';
    // The folder itself does not lie in itself. The test also keeps std::equal within bounds, as
    // it reads base.size() characters from text.
    if (text.size() <= base.size())
        return false;
    // Native paths compare without regard to ASCII case, as FNPath does.
    return std::equal(base.begin(), base.end(), text.begin(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

namespace {


// A progress display on the main line: begun here, ended when it goes.
class ProgressDisplay {
public:
    ProgressDisplay(const char* title, bool abortable, const std::string& text)
    {
        dialogs::ProgressRequest request;
        request.title = tr(title);
        request.abortable = abortable;
        request.timeEstimate = true;
        dialogs::progressBackend().begin(request);
        dialogs::progressBackend().setText(text);
        dialogs::progressBackend().setFraction(0.0);
    }
    // A copy would call end() a second time for a single begin(), so the display stays tied to one
    // scope.
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;
    // Ending in the destructor takes the display down on every way out of the enclosing block,
    // early returns included.
    ~ProgressDisplay() { dialogs::progressBackend().end(); }
    // The core's progress: the bar at the frames done; false once the user aborted.
    ConversionCore::Progress frames()
    {
        // The function captures nothing and talks to the shared backend, so it holds no pointer to
        // this object. An empty source, with total 0, shows a full bar instead of dividing by
        // zero.
        return [](int64_t done, int64_t total) {
            dialogs::progressBackend().setFraction(total > 0 ? double(done) / double(total) : 1.0);
            return !dialogs::progressBackend().aborted();
        };
    }
};

// A forwarder's progress for the core: position in frames (cut to its 32-bit range).
ConversionCore::Progress forwarded(ProgressForwarder* progress, const uint8_t* abortFlag)
{
    if (!progress)
        return {};
    // The total is ignored because copyFrames has already set the maximum, cut to the same limit:
    // 3,000,000,000 frames show as 2,147,483,647 in both. The forwarder and the flag are captured
    // as plain pointers and must outlive the copy.
    return [progress, abortFlag](int64_t done, int64_t) {
        progress->setPosition(int32_t(std::min<int64_t>(done, INT32_MAX)));
        return !(abortFlag && *abortFlag);
    };
}

// A new item for the pool: this pool's root and owner, and the next version.
PMediaDescriptor* adopt(PPool& pool, PMediaDescriptor* item)
{
    // A pool without a root leaves the item's root as it was, instead of clearing it.
    if (pool.getRoot())
        item->setRoot(pool.getRoot());
    item->setOwner(&pool);
    pool.assignVersion(item);
    return item;
}

// Leaves the given item and its owner untouched; only the copy joins this pool. Returns null when
// the clone is not a media descriptor, so callers pass that null on as a failed import.
PMediaDescriptor* cloneFor(PPool& pool, PMediaDescriptor* item)
{
    auto* copy = dynamic_cast<PMediaDescriptor*>(item->clone());
    if (!copy)
        return nullptr;
    copy->setOwner(nullptr);
    return adopt(pool, copy);
}

} // namespace

namespace {
// importInto raises this when the space check fails, and it stays raised until
// setImportOutOfSpace(false) is called. That lets code importing several files tell a full disk
// from an item that was merely declined.
bool gOutOfSpace = false; // main thread
} // namespace

bool PPool::isImportOutOfSpace() { return gOutOfSpace; }
void PPool::setImportOutOfSpace(bool on) { gOutOfSpace = on; }

const std::vector<FFileType>& PPool::getAudioFileTypes()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid even during shutdown. The handlers are asked by index until one answer is null; a type
    // added after the first call does not appear.
    static const std::vector<FFileType>* types = [] {
        auto* list = new std::vector<FFileType>;
        for (int32_t i = 0; const FFileType* type = AudioFile::getHandlerFileType(i); ++i)
            list->push_back(*type);
        return list;
    }();
    return *types;
}

// ---------------------------------------------------------------- the import step

PMediaDescriptor* PPool::prepareImport(PMediaDescriptor* item, bool reuseOffered)
{
    // Null means that nothing is to be added: the user declined, a step failed, or the item is
    // already here. An existing object is retained before it is handed back, while clones and
    // newly made clips go back without an extra retain.
    if (!item)
        return nullptr;
    // A recording of this pool (or of none) is the pool's as it stands.
    if (item->hasMediaFlag(PMediaDescriptor::kRecorded) && (!item->getOwner() || item->getOwner() == this)) {
        // An ownerless recording is claimed here, before the search for equal media, so it causes
        // no question and no copy into the audio folder.
        if (!item->getOwner())
            item->setOwner(this);
        item->retain();
        return item;
    }
    PMediaDescriptor* equal = findMedia(item);
    bool fromOpenPool = false;
    if (PPool* other = item->getOwner(); other && other != this) {
        // The owner is looked up among the project's pools. If it is not listed, the item is
        // cloned at once, without the question about equal media, the file check or the import
        // mode.
        std::vector<PPool*> pools;
        MProject::instance().collectPools(pools);
        if (std::find(pools.begin(), pools.end(), other) == pools.end())
            return cloneFor(*this, item);
        // An item lying in the trash of another open pool is not taken over.
        if (other->isInTrash(item))
            return nullptr;
        fromOpenPool = true;
    }
    if (equal) {
        // The search found the item itself, so it already belongs to the pool and there is nothing
        // to import.
        if (equal == item)
            return nullptr;
        const std::string name = item->getName().text();
        if (!reuseOffered) {
            if (alert(true, "Media \"%s\" already in the pool.\nDo you want to create a new version?", {"New", "Cancel"},
                      name.c_str()) != 1)
                return nullptr;
        } else if (fromOpenPool) {
            // Between open pools the equal item is reused without asking, provided the caller
            // offered reuse.
            equal->retain();
            return equal;
        } else {
            const int32_t answer =
                alert(true, "Media \"%s\" already in pool.\nDo you want to create a new version or use the existing?",
                      {"New", "Reuse", "Cancel"}, name.c_str());
            // Answers count the buttons from 1: 1 is "New", 2 is "Reuse", and whatever remains is
            // treated as a cancel.
            if (answer == 2) {
                equal->retain();
                return equal;
            }
            if (answer != 1)
                return nullptr;
        }
        return cloneFor(*this, item);
    }
    if (!item->isFileAvailable(0)) {
        alert(false, "Error: Medium type not supported or invalid medium!", {"OK"});
        return nullptr;
    }

    PMediaDescriptor* answer = item;
    // Only audio clips have a file to copy or convert; for other media this stays null and the
    // item goes straight to the adoption below.
    PAudioMedia* media = item->isA("PAudioClip") ? item->getAudioMedia() : nullptr;
    if (media) {
        int32_t mode = getImportMode();
        const bool copyable = media->canCopyWithoutConversion();
        // Media that cannot be copied as it stands overrides the user's mode, "Do Nothing"
        // included, because it needs a converted file.
        if (!copyable)
            mode = kImportCopyConvert;
        if (mode != kImportNothing || !copyable) {
            Ref<FNPath> folder(makeAudioFolderPath());
            if (!folder) {
                // makeAudioFolderPath tells of a folder it could not make; a pool without
                // any folder of its own has nowhere to copy to either.
                if (!getFolderPath())
                    alert(false, "Could not create audio directory!", {"OK"});
            } else {
                PMediaDescriptor* made = nullptr;
                if (!importInto(item, media, mode, copyable, *folder, made))
                    return nullptr;
                // With made still null after a successful importInto, the item keeps its present
                // file and is itself the answer.
                if (made)
                    answer = made;
            }
        }
    }
    // An item owned by another open pool must stay there, so this pool gets a clone. Otherwise the
    // item itself is retained and adopted, which changes its owner.
    if (answer == item) {
        if (fromOpenPool)
            return cloneFor(*this, item);
        item->retain();
    }
    return adopt(*this, answer);
}

bool PPool::importInto(PMediaDescriptor* item, PAudioMedia* media, int32_t mode, bool copyable, FNPath& folder,
                       PMediaDescriptor*& made)
{
    // There are three outcomes: false means no import, true with made set gives a clip on a new
    // file, and true with made null means the item can be used where it is.
    made = nullptr;
    FPath* file = item->getFile(0);
    const double clipRate = item->getSampleRate();
    const int32_t clipBits = item->getBitsPerSample();
    // Without a root there is no project format to match, so the clip's own rate and size become
    // the target and both comparisons below hold.
    const double targetRate = root_ ? double(root_->getSampleRate()) : clipRate;
    const int32_t targetBits = root_ ? int32_t(root_->getRecordBits()) : clipBits;

    // A file without a native path never counts as outside, so its location alone does not cause a
    // copy.
    const bool outside = dynamic_cast<FNPath*>(file) && !liesInFolder(file, folder);
    bool rateOk = targetRate == clipRate || targetRate <= 0;
    bool bitsOk = clipBits == targetBits;
    bool work = outside || !rateOk || !bitsOk;
    if (work && copyable) {
        switch (mode) {
        case kImportAsk: {
            PPoolImportOptionsDialog dialog(!outside, targetRate, targetBits, clipBits, false, clipRate);
            dialog.setTitle(dialog.getTitle() + ": " + item->getName().text());
            dialog.runModal();
            if (dialog.isCancelled()) {
                // The safe answer leaves the file out; nobody may take that for an import.
                if (!dialog.wasAnswered())
                    alert(false, "\"%s\" was not imported: nobody could answer its import options.", {"OK"},
                          item->getName().text());
                return false;
            }
            // The boxes replace the comparison: an unticked rate box means the file keeps its rate
            // even if the project's differs, so it counts as fitting from here on.
            rateOk = !dialog.isRateChecked();
            bitsOk = !dialog.isSizeChecked();
            work = dialog.isCopyChecked() || dialog.isRateChecked() || dialog.isSizeChecked();
            break;
        }
        case kImportCopy:
            rateOk = true;
            // A plain copy keeps the sample size except for clips of 8 bits or less: an 8-bit clip
            // in a 24-bit project is written with 24 bits, a 16-bit clip stays at 16. The rate is
            // left alone.
            bitsOk = clipBits > 8;
            work = outside;
            break;
        case kImportCopyConvert:
            // Sample size is only ever raised in this mode: 16 bits become 24 in a 24-bit project,
            // but a 24-bit clip in a 16-bit project keeps its 24.
            bitsOk = clipBits >= targetBits;
            work = outside || !rateOk || !bitsOk;
            break;
        case kImportConvertIfNeeded:
            bitsOk = clipBits >= targetBits;
            // The location plays no part here: a file outside the folder that already fits the
            // project is used from where it lies.
            work = !rateOk || !bitsOk;
            break;
        default: break;
        }
    }
    // Media that is not copyable always goes on, because it has skipped the mode switch above and
    // needs a new file in any case.
    if (!work && copyable)
        return true;

    std::vector<PMediaDescriptor*> list{item};
    if (!hasSpaceFor(list, targetRate, targetBits, false)) {
        alert(false, "Not enough space on disk available for import!", {"Cancel"});
        setImportOutOfSpace(true);
        return false;
    }

    // The new file: the old name in the audio folder, never over an existing file.
    Ref<FNPath> path(new FNPath(file->getName(), folder, kPathFile));
    Ref<AudioFile> target;
    AudioStream* source = media->getAudioStream();
    if (copyable) {
        path->setFileType(file->getFileType());
    } else {
        AudioFile* sourceFile = source ? source->asAudioFile() : nullptr;
        // The source's handler may build the target itself, and that target then brings its own
        // path. Otherwise the first known audio type decides the extension.
        if (sourceFile && sourceFile->getHandler())
            target.reset(sourceFile->getHandler()->createRexFile(path.get()));
        if (!target) {
            const std::vector<FFileType>& types = getAudioFileTypes();
            if (!types.empty()) {
                path->setFileType(types.front());
                path->addExtension(true);
            }
        }
    }
    FNPath* newPath = target ? dynamic_cast<FNPath*>(target->getPath()) : path.get();
    // This has to come after the file type and extension are settled, since the name must be
    // unique in its final form.
    if (!newPath || !newPath->makeUniqueName())
        return false;

    const std::string name = item->getName().text();
    // The bytes are copied as they are only when nothing has to change. An edited item goes
    // through its stream below even if rate and size fit.
    if (rateOk && bitsOk && copyable && !item->isEdited()) {
        FPath* copied = nullptr;
        {
            ProgressDisplay display("Copying file...", true, name);
            ProgressDisplayForwarder forwarder;
            copied = FNFileSystem::getNativeFileSystem().copyFile(file, newPath, &forwarder);
        }
        if (!copied)
            return false;
        // The file system may answer with a path object of its own. That one is released here,
        // while newPath still belongs to the Ref above.
        if (copied != newPath)
            copied->release();
        made = createAudioMedia(newPath);
        if (!made) {
            // Without a clip nothing would refer to the copy, so it is removed from the folder
            // again.
            FNFileSystem::getNativeFileSystem().removeFile(newPath);
            return false;
        }
        made->setMediaFlags(PMediaDescriptor::kCreated, true);
        return true;
    }

    if (!source)
        return false;
    if (!target) {
        AudioTargetFormat format;
        // Only the properties that must change are set, so makeTarget sees which ones stay open.
        // Media that is not copyable gets both rate and size from the target.
        if (!rateOk || !copyable)
            format.sampleRate = targetRate;
        if (!bitsOk || !copyable)
            format.bits = targetBits;
        target.reset(ConversionCore::makeTarget(*source, newPath, format));
    }
    ConversionCore::Result result;
    bool created = false;
    {
        ProgressDisplay display("Converting file...", true, name);
        result = ConversionCore::convert(*source, *target, item->getLength(), display.frames(), &created);
    }
    // The flag separates a target that could not be created, which gets a message, from a
    // conversion that was aborted or failed later, which ends quietly.
    if (!created) {
        alert(false, "Can not convert this type of file!", {"Cancel"});
        return false;
    }
    if (result != ConversionCore::Result::done)
        return false;
    made = createAudioMedia(target.get());
    if (!made) {
        target->closeAndDelete();
        return false;
    }
    made->setMediaFlags(PMediaDescriptor::kCreated, true);
    return true;
}

// ---------------------------------------------------------------- space and copies

bool PPool::hasSpaceFor(const std::vector<PMediaDescriptor*>& items, double rate, int32_t bits, bool perVolume)
{
    Ref<FNPath> folder(makeAudioFolderPath());
    if (!folder) {
        if (!getFolderPath())
            alert(false, "Could not create audio directory!", {"OK"});
        return false;
    }
    std::vector<VolumeSpace> volumes;
    VolumeSpace first;
    if (!volumeOf(folder->nativePath(), first))
        return false;
    // The audio folder's volume is the first entry, and every item is charged to it unless
    // perVolume is set.
    volumes.push_back(first);
    for (PMediaDescriptor* item : items) {
        FPath* file = item ? item->getFile(0) : nullptr;
        if (!dynamic_cast<FNPath*>(file))
            continue;
        // The file size is scaled by rate and sample size: going from 48000 Hz and 16 bits to
        // 96000 Hz and 24 bits gives 2 * 1.5 = 3, so a 10,000,000-byte file needs 30,000,000.
        // Unknown or zero values leave their part at 1.
        double factor = 1.0;
        if (rate > 0 && item->getSampleRate() > 0)
            factor = rate / item->getSampleRate();
        if (bits > 0 && item->isA("PAudioClip") && item->getBitsPerSample() > 0)
            factor *= double(bits) / double(item->getBitsPerSample());
        const int64_t needed = int64_t(factor * double(fileSize(file)));
        VolumeSpace* volume = &volumes.front();
        if (perVolume) {
            VolumeSpace here;
            // With perVolume an item is charged to the volume its own file lies on, and each new
            // volume joins the list once with its free space.
            if (!volumeOf(nativeText(file), here))
                return false;
            auto found = std::find_if(volumes.begin(), volumes.end(),
                                      [&](const VolumeSpace& v) { return v.volume == here.volume; });
            if (found == volumes.end()) {
                volumes.push_back(here);
                volume = &volumes.back();
            } else {
                volume = &*found;
            }
        }
        // The items draw on one running count, so the test covers their sum: several files may
        // fail together though each would fit alone. kSpaceMargin must remain free after each one.
        volume->freeBytes -= needed;
        if (volume->freeBytes < kSpaceMargin)
            return false;
    }
    return true;
}

bool PPool::copyFrames(AudioAccessor& reader, AudioAccessor& writer, ProgressForwarder* progress)
{
    if (!reader.isOpen() || !writer.isOpen())
        return false;
    // The forwarder gets a pointer to this local flag, which is why it is set back to null before
    // the function returns.
    uint8_t aborted = 0;
    const int64_t total = reader.getStream()->getLength();
    if (progress) {
        progress->setAbortFlag(&aborted);
        if (AudioFile* file = reader.getStream()->asAudioFile(); file && file->getPath())
            progress->setText(file->getPath()->getName());
        progress->setPosition(0);
        progress->setMinimum(0);
        progress->setMaximum(int32_t(std::min<int64_t>(total, INT32_MAX)));
        progress->begin();
    }
    const ConversionCore::Result result = ConversionCore::copyBlocks(reader, writer, total, forwarded(progress, &aborted));
    if (progress) {
        progress->end();
        progress->setAbortFlag(nullptr);
    }
    // The flag is tested as well, so an abort that arrives after the last block still counts as
    // one.
    return result == ConversionCore::Result::done && !aborted;
}

AudioFile* PPool::copyAudioFile(AudioStream* source, FPath* target, ProgressForwarder* progress)
{
    if (!source || !target)
        return nullptr;
    // A default format asks for no change of rate or size, unlike the target that importInto
    // makes.
    Ref<AudioFile> file(ConversionCore::makeTarget(*source, target, AudioTargetFormat{}));
    if (!file->create())
        return nullptr;
    bool copied = false;
    {
        // The file stays: its rate conversion is the high-quality one.
        AudioAccessor reader(source, 0, ALSampleRateConverter::kHighQuality);
        AudioAccessor writer(file.get(), AudioAccessor::kWrite | AudioAccessor::kAdopt, ALSampleRateConverter::kHighQuality);
        copied = copyFrames(reader, writer, progress);
    }
    // The accessors have gone out of scope by now, so the remaining opens are closed here, and the
    // test for failed writes comes after the last close.
    while (copied && file->getOpenCount() > 0)
        file->close();
    // A copy the disk did not take whole is removed, not kept.
    if (!copied || file->hasWriteFailed()) {
        file->closeAndDelete();
        return nullptr;
    }
    // Ownership of the closed file passes to the caller; on the failing paths the Ref keeps it and
    // lets it go.
    return file.release();
}

} // namespace lumetra
