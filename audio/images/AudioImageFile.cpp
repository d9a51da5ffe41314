// The image file of an AudioImage: its header, its name, when it matches its audio file,
// loading and writing it, and the value record kept in other archives.
#include "audio/images/AudioImage.h"

#include "audio/files/streams/AudioStream.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FByteStream.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FFileStream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

// Owns the paths that folderOf and makeImagePath hand out with one reference, so that an early
// return needs no release of its own.
template <class T>
using Ref = FReleasedPtr<T>;

// Shifts make the stored bytes the same on hosts of either byte order: 0x01020304 is written as 01
// 02 03 04.
void putBig32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// The inverse of putBig32. The bytes are widened before the shift, since a byte promoted to int
// and shifted by 24 could reach the sign bit.
uint32_t getBig32(const uint8_t* in)
{
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
}

// Stored hashes must not depend on the user's locale: ASCII letters fold, every other byte
// stays as it is.
uint8_t lowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// Compares two header texts without regard to ASCII case, up to their common zero and never beyond
// kPathTextSize. A text that is merely the start of the other differs at its own zero: "/mix/a"
// and "/mix/a2" do not match, "/Mix/A" and "/mix/a" do.
bool samePathText(const char* a, const char* b)
{
    for (int32_t i = 0; i < AudioImageHeader::kPathTextSize; ++i) {
        if (lowerAscii(uint8_t(a[i])) != lowerAscii(uint8_t(b[i])))
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

// The folder a path's item lies in, as a folder path of its own. One reference.
FNPath* folderOf(const FPath& path)
{
    std::string text = path.getFolder();
    // Trailing slashes go, so "/a/b/" becomes "/a/b", but a lone "/" stays, or the root would turn
    // into an empty path.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return new FNPath(text.c_str(), kPathFolder);
}

std::string nativeText(const FPath& path)
{
    // An FNPath knows its native spelling; other path classes fall back to their full text.
    if (auto* native = dynamic_cast<const FNPath*>(&path))
        return native->nativePath();
    return path.fullPath().text();
}

// Modification times in nanoseconds: a rewrite within the same second still compares later.
bool modificationTime(const FPath& path, int64_t& out)
{
    struct stat status {};
    if (::stat(nativeText(path).c_str(), &status) != 0)
        return false;
    // 5 s and 20 ns become 5000000020. When stat fails, out keeps its former value.
    out = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

// Decides whether a header read from disk can be used at all, not whether it belongs to some
// audio. Older versions pass here and are turned down later by compareHeaders, which wants the
// same version. A headerSize above kSize is accepted, because loading starts the values at
// headerSize.
bool headerIsSound(const AudioImageHeader& header, int64_t fileSize)
{
    if (header.tag != AudioImageHeader::kTag || header.version > AudioImageHeader::kVersion || header.channels < 1 ||
        header.framesPerValue <= 0)
        return false;
    // Outside bytes: the values must start inside the file, and the path text must end.
    if (header.headerSize < AudioImageHeader::kSize || header.headerSize > fileSize)
        return false;
    // samePathText and other text use rely on a zero within the array; a file without one is
    // refused here.
    return std::memchr(header.pathText, 0, sizeof header.pathText) != nullptr;
}

} // namespace

// Eight big-endian 32-bit fields at offsets 0 to 28, then the path text at 32. The offsets must
// stay the same as in fromBytes, and out needs room for 32 + kPathTextSize bytes.
void AudioImageHeader::toBytes(uint8_t* out) const
{
    putBig32(out, tag);
    putBig32(out + 4, uint32_t(version));
    putBig32(out + 8, uint32_t(headerSize));
    putBig32(out + 12, uint32_t(channels));
    putBig32(out + 16, frames);
    putBig32(out + 20, uint32_t(framesPerValue));
    putBig32(out + 24, uint32_t(reserved));
    putBig32(out + 28, pathHash);
    std::memcpy(out + 32, pathText, kPathTextSize);
}

// Reads the layout of toBytes without judging it; readHeader passes the result to headerIsSound
// before it is used. Signed fields come back from their 32-bit patterns.
AudioImageHeader AudioImageHeader::fromBytes(const uint8_t* in)
{
    AudioImageHeader header;
    header.tag = getBig32(in);
    header.version = int32_t(getBig32(in + 4));
    header.headerSize = int32_t(getBig32(in + 8));
    header.channels = int32_t(getBig32(in + 12));
    header.frames = getBig32(in + 16);
    header.framesPerValue = int32_t(getBig32(in + 20));
    header.reserved = int32_t(getBig32(in + 24));
    header.pathHash = getBig32(in + 28);
    std::memcpy(header.pathText, in + 32, kPathTextSize);
    return header;
}

const FFileType& AudioImage::getFileType() { return programFileType(FProgramType::kAudioImage); }

// Hashes the parts between slashes separately and adds them up, wrapping at 32 bits. Within a part
// the order of letters counts, the order of the parts does not: "a/b" and "b/a" both give 97 + 98
// = 195, while "ab" gives 2 * 97 + 98 = 292. File names and headers hold this value, so a changed
// formula would no longer match existing image files. Null counts as empty and gives 0.
uint32_t AudioImage::pathHash(const char* text)
{
    uint32_t sum = 0;
    uint32_t part = 0;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '/') {
            sum += part;
            part = 0;
        } else {
            // The byte as a signed character, as the stored hashes were made.
            part = 2 * part + uint32_t(int32_t(int8_t(lowerAscii(uint8_t(*c)))));
        }
    }
    // The part after the last slash has no slash to close it, so it is added here; after a
    // trailing slash it is 0.
    return sum + part;
}

// At least two digits without a sign: 5 gives "05", and 0xFFFFFFFF, which is -1 as a signed value,
// gives "01". A hash and its negative therefore share a suffix; the header's path tells such files
// apart.
std::string AudioImage::imageNameSuffix(uint32_t hash)
{
    // The absolute value of the signed hash, taken in 64 bits so that 0x80000000 has one.
    const int64_t value = int32_t(hash);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(value < 0 ? -value : value));
    return digits;
}

// Tells whether the image's place leaves open which audio file it belongs to. If so, its name gets
// a hash suffix and its header must match the audio's path as well. The answer is no for an image
// in the audio's own folder, or in a folder beside one named "Audio": /P/Images serves
// /P/Audio/a.wav, but is apart from /Q/Audio/a.wav. A missing path counts as apart.
bool AudioImage::isStoredApart(FNPath* imageFolder, FPath* audioPath)
{
    if (!imageFolder || !audioPath)
        return true;
    Ref<FNPath> holder(folderOf(*audioPath));
    if (holder->isSamePath(*imageFolder))
        return false;
    // The case counts here: a folder named "audio" does not get the sibling rule.
    if (std::strcmp(holder->getName(), "Audio") != 0)
        return true;
    // The folder of a folder path is its parent, so these two are the parents of the audio folder
    // and of the image folder.
    CmStr above(holder->getFolder());
    CmStr imagesAbove(imageFolder->getFolder());
    FNPath a(above.text(), kPathFolder);
    FNPath b(imagesAbove.text(), kPathFolder);
    return !a.isSamePath(b);
}

// Builds the image's path from the audio's base name, in imageFolder; audioPath, if given, stands
// in for the stream's own path. The caller gets one reference, or null if the stream, the folder
// or an audio path is missing.
FNPath* AudioImage::makeImagePath(AudioStream* stream, FNPath* imageFolder, FPath* audioPath)
{
    FPath* audio = audioPath ? audioPath : (stream ? stream->getPath() : nullptr);
    if (!stream || !imageFolder || !audio)
        return nullptr;
    CmStr base;
    audio->getBaseName(base);
    std::string name = base.text();
    // "Kick" with the hash 195 becomes "Kick195", so that audio files of one name from different
    // folders do not share an image. A stream that is still recording gets no suffix, so the name
    // for the same audio can change once recording ends.
    if (!stream->isRecording() && isStoredApart(imageFolder, audio)) {
        name += imageNameSuffix(pathHash(audio->fullPath().text()));
    }
    // The name with ".peak" stays within the native limit; the first character stays.
    const size_t limit = 1022 - std::strlen(getFileType().getExtension());
    // The surplus is cut out behind the first character, which keeps the hash at the end. With a
    // limit of 1000, a name of 1010 bytes loses the bytes at 1 to 10.
    if (name.size() > limit)
        name.erase(1, name.size() - limit);
    auto* path = new FNPath(name.c_str(), *imageFolder, kPathFile);
    path->setFileType(getFileType());
    path->addExtension(false);
    return path;
}

// Builds the header that an image of this stream should have, both for writing and as the expected
// side of compareHeaders. The audio's path is kept in the fullest form that fits: the whole path
// as text, or the name as text with a hash of the folder, or a hash of the whole path with no
// text.
void AudioImage::fillHeader(AudioStream* stream, AudioImageHeader& header, FPath* audioPath)
{
    header = AudioImageHeader();
    FPath* audio = audioPath ? audioPath : (stream ? stream->getPath() : nullptr);
    if (audio) {
        const CmStr full = audio->fullPath();
        const char* name = audio->getName();
        // Strictly less, so that a zero still fits behind the text; headerIsSound refuses a text
        // without one.
        if (full.length() < AudioImageHeader::kPathTextSize) {
            std::memcpy(header.pathText, full.text(), size_t(full.length()));
        } else if (std::strlen(name) < size_t(AudioImageHeader::kPathTextSize)) {
            std::memcpy(header.pathText, name, std::strlen(name));
            CmStr folder;
            audio->copyFolder(folder);
            header.pathHash = pathHash(folder.text());
        } else {
            header.pathHash = pathHash(full.text());
        }
    }
    if (stream) {
        // The header has 32 bits for the length, so 4294967301 frames are stored as 5. Compare a
        // found header with a filled one, not with getLength().
        header.frames = uint32_t(uint64_t(stream->getLength()));
        header.channels = stream->getNumChannels();
    }
    header.framesPerValue = kFramesPerValue;
}

// The size is taken first, because headerIsSound needs it to check where the values start. A false
// result may still leave header filled with what was read.
bool AudioImage::readHeader(FStream& file, AudioImageHeader& header)
{
    const int64_t size = file.seek(0, kSeekFromEnd);
    if (size < AudioImageHeader::kSize || file.seek(0, kSeekFromStart) != 0)
        return false;
    uint8_t bytes[AudioImageHeader::kSize];
    if (file.read(bytes, sizeof bytes) != int64_t(sizeof bytes))
        return false;
    header = AudioImageHeader::fromBytes(bytes);
    return headerIsSound(header, size);
}

bool AudioImage::readFileHeader(FNPath* imagePath, AudioImageHeader& header)
{
    if (!imagePath)
        return false;
    FFileStream file;
    return file.openNative(imagePath->nativePath().c_str(), "rb") && readHeader(file, header);
}

// framesPerValue is left out on purpose of the comparison's result: loadValues takes over whatever
// the file says. The path fields count only if full is set.
bool AudioImage::compareHeaders(const AudioImageHeader& a, const AudioImageHeader& b, bool full)
{
    if (a.tag != b.tag || a.version != b.version || a.channels != b.channels || a.frames != b.frames)
        return false;
    return !full || (a.pathHash == b.pathHash && samePathText(a.pathText, b.pathText));
}

// Checks the header against the stream's present path, then against its former one, since an image
// written before a rename still names the old path. The path itself matters only where
// isStoredApart says so; elsewhere channels, length, tag and version decide.
bool AudioImage::isImageFileValid(FNPath* imagePath, AudioStream* stream, FPath* formerAudioPath)
{
    AudioImageHeader found;
    if (!stream || !readFileHeader(imagePath, found))
        return false;
    Ref<FNPath> folder(folderOf(*imagePath));
    AudioImageHeader expected;
    fillHeader(stream, expected, nullptr);
    if (compareHeaders(found, expected, isStoredApart(folder.get(), stream->getPath())))
        return true;
    if (!formerAudioPath)
        return false;
    fillHeader(stream, expected, formerAudioPath);
    return compareHeaders(found, expected, isStoredApart(folder.get(), formerAudioPath));
}

// Looks for an image under the present name first and then under the former one. Null means that
// neither file matches; otherwise the caller receives a new image.
AudioImage* AudioImage::createForStream(AudioStream* stream, FNPath* imageFolder, FPath* formerAudioPath)
{
    Ref<FNPath> current(makeImagePath(stream, imageFolder, nullptr));
    if (!current)
        return nullptr;
    if (isImageFileValid(current.get(), stream, nullptr))
        return new AudioImage(stream, current.get(), true);
    if (!formerAudioPath)
        return nullptr;
    Ref<FNPath> former(makeImagePath(stream, imageFolder, formerAudioPath));
    if (!former || !isImageFileValid(former.get(), stream, formerAudioPath))
        return nullptr;
    auto* image = new AudioImage(stream, former.get(), true);
    // The image was matched under its former name, so it is returned even if this renaming fails.
    image->moveImageFile(current.get());
    return image;
}

bool AudioImage::isImageFileCurrent()
{
    if (!imagePath_ || !FNFileSystem::getNativeFileSystem().exists(imagePath_)) {
        flags_ &= ~kInFile;
        return false;
    }
    flags_ |= kTestingFreshness;
    int64_t imageTime = 0;
    int64_t audioTime = 0;
    if (!stream_ || !stream_->getPath() || !modificationTime(*imagePath_, imageTime) ||
        !modificationTime(*stream_->getPath(), audioTime))
        return false;
    // Equal times count as current; only audio that is strictly newer makes the image stale.
    if (audioTime > imageTime)
        return false;
    flags_ &= ~kTestingFreshness;
    return true;
}

// Fills the blocks from an opened file whose header has been checked. The byte count follows from
// the stream's length and framesPerValue_, so the file's framesPerValue is set before
// bytesForFrames is asked, and put back if the size or the allocation does not fit.
bool AudioImage::loadValues(FStream& file, const AudioImageHeader& header)
{
    const int32_t oldFramesPerValue = framesPerValue_;
    framesPerValue_ = header.framesPerValue;
    const int32_t needed = bytesForFrames(-1);
    const int64_t size = file.seek(0, kSeekFromEnd);
    // A file too short for the values is refused before anything is allocated for them.
    if (needed < 0 || size < int64_t(header.headerSize) + needed) {
        framesPerValue_ = oldFramesPerValue;
        return false;
    }
    const int32_t bytes = allocateValues(-1);
    if (bytes != needed) {
        framesPerValue_ = oldFramesPerValue;
        return false;
    }
    if (bytes > 0) {
        if (file.seek(header.headerSize, kSeekFromStart) != header.headerSize)
            return false;
        int64_t missing = bytes;
        // The bytes run on from block to block without gaps. For 10000 bytes in blocks of 8192,
        // the first takes 8192 and the second 1808. A block left with nothing to read counts as a
        // failure, like a short read.
        for (Block& block : blocks_) {
            const int64_t want = std::min<int64_t>(block.size, missing);
            if (want <= 0 || file.read(block.bytes.get(), want) != want) {
                clearValues();
                return false;
            }
            missing -= want;
        }
    }
    // Two bytes per value, the positive and the negative peak. The count is set after the last
    // read, so a failed load does not announce values.
    valueCount_ = bytes / 2;
    flags_ |= kInFile;
    return true;
}

bool AudioImage::loadImageFile()
{
    if (!(flags_ & kInFile))
        return false;
    if (!imagePath_) {
        flags_ &= ~kInFile;
        return false;
    }
    // A stale file is not trusted either: the values are built anew.
    const bool current = isImageFileCurrent();
    // Cleared before the attempt and set again by loadValues on success. After a failure the next
    // call returns at once instead of trying the same file again.
    flags_ &= ~kInFile;
    if (!current)
        return false;
    FFileStream file;
    AudioImageHeader header;
    if (!file.openNative(imagePath_->nativePath().c_str(), "rb") || !readHeader(file, header))
        return false;
    return loadValues(file, header);
}

// Writes the valueCount_ values from the file's present position, so the header must already be
// there. The unused rest of the last block is left out, and blocks that hold too little give
// false.
bool AudioImage::writeValueBytes(FStream& file)
{
    int64_t missing = int64_t(valueCount_) * 2;
    for (const Block& block : blocks_) {
        if (missing <= 0)
            break;
        const int64_t count = std::min<int64_t>(block.size, missing);
        if (file.write(block.bytes.get(), count) != count)
            return false;
        missing -= count;
    }
    return missing <= 0;
}

// Writes the values too if full is set or the image is not yet in its file; otherwise the header
// alone is renewed.
bool AudioImage::writeImageFile(bool full)
{
    if (!imagePath_ || !stream_)
        return false;
    if (full && isIncomplete())
        return false;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    const bool exists = files.exists(imagePath_);
    // The file has disappeared since it was written or loaded. This call fails, but with the flag
    // gone the next one writes a whole file.
    if ((flags_ & kInFile) && !exists) {
        flags_ &= ~kInFile;
        return false;
    }
    if ((flags_ & kInFile) && !full) {
        // Only the header changes: rewritten in place (a torn one only causes a rebuild).
        AudioImageHeader header;
        fillHeader(stream_, header, nullptr);
        uint8_t bytes[AudioImageHeader::kSize];
        header.toBytes(bytes);
        FFileStream file;
        // "rb+" opens the existing file without emptying it, which keeps the values behind the
        // header. close() is checked because buffered bytes may fail to reach the disk only then.
        if (!file.openNative(imagePath_->nativePath().c_str(), "rb+") ||
            file.write(bytes, sizeof bytes) != int64_t(sizeof bytes) || !file.close())
            return false;
        // kChanged stays as it is, since no values were written here.
        flags_ &= ~kFromRecord;
    } else if (!writeWholeFile()) {
        return false;
    }
    flags_ |= kInFile;
    return true;
}

// The header goes first, as readHeader expects it at offset 0. A short write makes the callback
// return false, and the flags are cleared only after success.
bool AudioImage::writeWholeFile()
{
    AudioImageHeader header;
    fillHeader(stream_, header, nullptr);
    uint8_t bytes[AudioImageHeader::kSize];
    header.toBytes(bytes);
    const bool written = saveFileSafely(imagePath_->nativePath(), [&](FFileStream& file) {
        return file.write(bytes, sizeof bytes) == int64_t(sizeof bytes) && writeValueBytes(file);
    });
    if (written)
        flags_ &= ~(kFromRecord | kChanged);
    return written;
}

// Gives the image the name that fits the audio's present one, within its folder. A file is renamed
// only if it holds the complete values; otherwise just the path changes and a file on disk keeps
// its old name. updateFileName differs in renaming any existing file.
bool AudioImage::followAudioRename()
{
    if (!imagePath_ || !stream_)
        return false;
    Ref<FNPath> folder(folderOf(*imagePath_));
    Ref<FNPath> next(makeImagePath(stream_, folder.get(), nullptr));
    if (!next)
        return false;
    if (next->isSamePath(*imagePath_))
        return true;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // The header names the audio as well, so it is rewritten after the renaming; otherwise an
    // image stored apart would no longer match.
    if ((flags_ & kInFile) && !isIncomplete() && files.exists(imagePath_))
        return files.renameFile(imagePath_, next->getName()) && saveImageHeader();
    imagePath_->setName(next->getName());
    return true;
}

FNPath* AudioImage::makeFilePath(AudioStream* stream, FNPath* folder, const char* name)
{
    if (!stream || !stream->getPath() || !folder)
        return nullptr;
    if (!name || !*name)
        return makeImagePath(stream, folder, nullptr);
    // Under the audio file's former name: that file in the audio's folder.
    Ref<FNPath> audioFolder(folderOf(*stream->getPath()));
    Ref<FNPath> former(new FNPath(name, *audioFolder, kPathFile));
    return makeImagePath(stream, folder, former.get());
}

bool AudioImage::updateFileName()
{
    // Recorded before the checks, so the request is kept even when this call returns false.
    requests_.push_back({Request::kUpdateFileName, 0, 0});
    if (!imagePath_ || !stream_ || !stream_->getPath())
        return false;
    Ref<FNPath> folder(folderOf(*imagePath_));
    Ref<FNPath> next(makeImagePath(stream_, folder.get(), nullptr));
    if (!next)
        return false;
    if (next->isSamePath(*imagePath_))
        return true;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (files.exists(imagePath_)) {
        if (!files.renameFile(imagePath_, next->getName()))
            return false;
        // A file with its values names the audio in its header too.
        if ((flags_ & kInFile) && !isIncomplete())
            return saveImageHeader();
        return true;
    }
    imagePath_->setName(next->getName());
    return true;
}

// Only the name of newPath is used; its folder is ignored.
bool AudioImage::moveImageFile(FNPath* newPath)
{
    if (!imagePath_ || !stream_ || !newPath)
        return false;
    return FNFileSystem::getNativeFileSystem().renameFile(imagePath_, newPath->getName()) && saveImageHeader();
}

bool AudioImage::write(FArchive& archive)
{
    return archive.writeObject(imagePath_, true) && archive.getError() == kArchiveNoError;
}

// Counterpart of write, which stores the path without the values. kInFile is set without looking
// at the disk; loadImageFile tests it later. An object that is no FNPath leaves the image as it
// was, and the result depends on the archive alone.
bool AudioImage::read(FArchive& archive)
{
    CmObject* object = archive.readObject("FNPath", true);
    if (auto* path = dynamic_cast<FNPath*>(object)) {
        setImagePath(path);
        flags_ |= kInFile;
    }
    if (object)
        object->release();
    return archive.getError() == kArchiveNoError;
}

// The record is framesPerValue_, the byte count twice, then the value bytes. readValues relies on
// this order and checks the second count.
bool AudioImage::writeValues(FArchive& archive)
{
    FByteStream* out = archive.getStream();
    const uint32_t bytes = uint32_t(valueCount_) * 2;
    if (!out || !out->writeInt32(framesPerValue_) || !out->writeUInt32(bytes) || !out->writeUInt32(bytes))
        return false;
    int64_t missing = bytes;
    for (const Block& block : blocks_) {
        if (missing <= 0)
            break;
        const int64_t count = std::min<int64_t>(block.size, missing);
        if (!out->writeBytes(block.bytes.get(), count))
            return false;
        missing -= count;
    }
    return missing <= 0 && archive.getError() == kArchiveNoError;
}

bool AudioImage::readValues(FArchive& archive)
{
    FByteStream* in = archive.getStream();
    int32_t framesPerValue = 0;
    uint32_t first = 0;
    uint32_t bytes = 0;
    if (!in || !in->readInt32(framesPerValue) || !in->readUInt32(first) || !in->readUInt32(bytes) ||
        framesPerValue <= 0)
        return false;
    // The count must be what the stream's length needs, and no more than the record holds.
    if (auto* file = dynamic_cast<FStream*>(in)) {
        // Measures what is left in the record before anything is allocated, then returns to the
        // same position for the values. Streams that are not an FStream skip this test.
        const int64_t here = file->tell();
        const int64_t end = file->seek(0, kSeekFromEnd);
        if (here < 0 || end < here || file->seek(here, kSeekFromStart) != here || int64_t(bytes) > end - here)
            return false;
    }
    const int32_t oldFramesPerValue = framesPerValue_;
    framesPerValue_ = framesPerValue;
    const int32_t needed = bytesForFrames(-1);
    // The sign is tested before the cast, because a negative result would otherwise turn into a
    // huge count.
    if (needed < 0 || uint32_t(needed) != bytes || allocateValues(-1) != needed) {
        framesPerValue_ = oldFramesPerValue;
        return false;
    }
    int64_t missing = bytes;
    for (Block& block : blocks_) {
        const int64_t count = std::min<int64_t>(block.size, missing);
        if (count > 0 && !in->readBytes(block.bytes.get(), count)) {
            clearValues();
            return false;
        }
        missing -= count;
    }
    valueCount_ = int32_t(bytes / 2);
    // Assigned, not added: kInFile goes too, so these values are not replaced from an image file,
    // and the next writeImageFile writes them out whole.
    flags_ = kFromRecord;
    return archive.getError() == kArchiveNoError;
}

} // namespace lumetra
