/*
 * Loads a whole REX2 loop into memory, hands it to the loop library and plays its slices back as
 * one forward stream. openRead checks the library's answers, adds slices and gaps up to a length
 * and keeps the result in reader_, whose presence then marks the handler as open. readFrames walks
 * through the current slice and its gap, and nextSlice renders the following slice once both are
 * used up. The library is shared by the handlers: the first successful open loads it and shutDown
 * unloads it.
 */
#include "audio/files/formats/REX2FileHandler.h"

#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/rex/RexLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace lumetra {

// State of one opened loop. left and right hold the rendered audio of slice sliceIndex, which is
// -1 until the first one is rendered. positionInSlice counts on through the gap, so it may exceed
// sliceLength, while streamPosition counts frames handed out since the open.
struct REX2FileHandler::Reader {
    rex::RexHandle handle = nullptr;
    rex::RexInfo info{};
    std::vector<char> fileBytes;
    std::vector<float> left;
    std::vector<float> right;
    int32_t slicePosition = 0;
    int32_t sliceLength = 0;
    int32_t sliceIndex = -1;
    int32_t positionInSlice = 0;
    int64_t streamPosition = 0;
    // The slices and their gaps, as the file announces: reads stop there.
    int64_t length = 0;
    // A slice that could not be had ends the audio: every later frame is silence.
    bool ended = false;

    // Frames of silence after a slice: 11025 at 44100 Hz. openRead and readFrames both use it, so
    // the announced slice starts match the audio delivered.
    int64_t gap() const { return int64_t(0.25 * double(info.sampleRate)); }
};

namespace {

const char* const kRexName = "RexAttribute";

// Set by the first handler that loads the library; cleared only by the shut-down hook.
bool libraryLoaded = false;

// Allocated once and not deleted, so the pointer getFileType hands out stays valid until the
// program ends.
FFileType& rex2Type()
{
    static auto* type = new FFileType("REX2 File", "REX2", "rx2", "rx2", "audio/x-rx2", nullptr);
    return *type;
}

AudioFileHandler* makeREX2FileHandler(AudioFile* file) { return new REX2FileHandler(file); }
CmObject* createREX2FileHandler() { return new REX2FileHandler(nullptr); }

// Bounds the count before nextSlice sizes its buffers by it. A slice of 0 frames is accepted and
// contributes only its gap.
bool sliceFits(const rex::RexSliceInfo& slice)
{
    return slice.frames >= 0 && slice.frames <= REX2FileHandler::kMaxSliceFrames;
}

// Only the upper end of sliceCount is checked here; openRead and nextSlice treat a negative count
// as no slices.
bool infoFits(const rex::RexInfo& info)
{
    return info.channels >= 1 && info.channels <= 2 && info.sampleRate >= 1 && info.sampleRate <= 384000 &&
           info.sliceCount <= REX2FileHandler::kMaxSlices;
}

// Without the library's calls the handle is only forgotten. Clearing it makes a second call
// harmless.
void freeLoop(REX2FileHandler::Reader& reader)
{
    const rex::RexCalls* calls = rex::calls();
    if (reader.handle && calls)
        calls->destroy(&reader.handle);
    reader.handle = nullptr;
}

} // namespace

REX2FileHandler::REX2FileHandler(AudioFile* file, bool previewsOnly)
    : AudioFileHandler(file), previewsOnly_(previewsOnly)
{
}

REX2FileHandler::~REX2FileHandler()
{
    // Destroying the Reader alone would not give the library's handle back. Doing it here also
    // means the file bytes are still in memory when the handle goes.
    if (reader_)
        freeLoop(*reader_);
}

bool REX2FileHandler::openRead(int32_t fileSystemMode)
{
    if (reader_)
        return true;
    if (!file_)
        return false;
    if (!libraryLoaded) {
        if (rex::loadLibrary() != 1)
            return false;
        // Set only after a successful load, so a failed one is tried again at the next open.
        libraryLoaded = true;
    }
    const rex::RexCalls* calls = rex::calls();
    if (!calls)
        return false;
    byteStream_ = openAuxStream(fileSystemMode);
    if (!byteStream_)
        return false;
    auto* fileStream = dynamic_cast<FFileStream*>(byteStream_);
    // Only an FFileStream is asked for its size; another kind of stream yields -1, skips the
    // decoding below and makes the open fail.
    const int64_t size = fileStream ? fileStream->getSize() : -1;
    auto reader = std::make_unique<Reader>();
    if (size > 0 && size <= kMaxFileBytes) {
        reader->fileBytes.resize(size_t(size));
        byteStream_->rewind();
        if (byteStream_->read(reader->fileBytes.data(), int32_t(size)) == int32_t(size)) {
            dialogs::BusyCursorScope busy;
            // From here on a null handle stands for failure, whether the library refused the loop
            // or infoFits did.
            if (calls->create(&reader->handle, reader->fileBytes.data(), int32_t(size), nullptr, nullptr) != rex::kRexOk)
                reader->handle = nullptr;
            else if (calls->getInfo(reader->handle, int32_t(sizeof(rex::RexInfo)), &reader->info) != rex::kRexOk ||
                     !infoFits(reader->info))
                freeLoop(*reader);
        }
    }
    // The slices: each one's start, then the gap after it, add up to the file's length.
    auto* slices = reader->handle ? new AiffRexData(std::max(reader->info.sliceCount, 0)) : nullptr;
    // Start of the next slice in frames. At 44100 Hz, two slices of 10000 frames start at 0 and
    // 21025, and the total is 42050.
    int64_t total = 0;
    for (int32_t i = 0; slices && i < reader->info.sliceCount; ++i) {
        rex::RexSliceInfo slice{};
        // A slice whose data cannot be had ends the list, but the loop stays open with the slices
        // found before it.
        if (calls->getSliceInfo(reader->handle, i, int32_t(sizeof(slice)), &slice) != rex::kRexOk)
            break;
        // total is tested before it is stored, so a slice start fits its 32-bit field. The sum
        // after the last slice is tested once more below the loop.
        if (!sliceFits(slice) || total > std::numeric_limits<int32_t>::max()) {
            slices->release();
            slices = nullptr;
            freeLoop(*reader);
            break;
        }
        slices->addSlice({uint32_t(total), uint32_t(slice.frames), double(slice.ppqPosition)});
        total += slice.frames + reader->gap();
    }
    if (slices && total > std::numeric_limits<int32_t>::max()) {
        slices->release();
        slices = nullptr;
        freeLoop(*reader);
    }
    // Calls the base class by name because this class's own close does nothing. The stream has
    // served its purpose, as the file's bytes are in the Reader.
    AudioFileHandler::close();
    // slices is null exactly when the handle is: each path that releases the one frees the other.
    // The code below can therefore use slices without a test.
    if (!reader->handle)
        return false;
    reader->length = total;
    reader_ = std::move(reader);
    if (previewsOnly_) {
        // No file attribute takes the list in this mode, so it is released here and the file's
        // format stays untouched.
        slices->release();
        return true;
    }
    AudioFile& file = *file_;
    file.setFileFlag(AudioFile::kHandlerBusy, true);
    file.setNumChannels(reader_->info.channels);
    file.setSampleRate(float(reader_->info.sampleRate));
    file.setBigEndian(1);
    file.setBitsPerSample(32);
    file.setSampleType(kSampleFloat);
    file.setFormatTag(0);
    file.fixFrameSize();
    file.getLoopPoints().clear();
    file.setReadOnly(true);
    file.setStoredLength(total);
    // The library gives tempo in thousandths: 120000 becomes 120.0.
    slices->tempo = reader_->info.sourceTempo / 1000.0;
    slices->ticksPerQuarter = kTicksPerQuarter;
    file.setObjectAttribute(kRexName, slices);
    file.setFileFlag(AudioFile::kHandlerBusy, false);
    return true;
}

// Renders the slice after the current one into left and right. The index and lengths move on only
// once rendering has succeeded. Running out of slices or a failing one sets ended, and later calls
// then answer false at once.
bool REX2FileHandler::nextSlice()
{
    Reader& r = *reader_;
    const rex::RexCalls* calls = rex::calls();
    if (r.ended || !calls)
        return false;
    const int32_t index = r.sliceIndex + 1;
    rex::RexSliceInfo slice{};
    if (index >= r.info.sliceCount ||
        calls->getSliceInfo(r.handle, index, int32_t(sizeof(slice)), &slice) != rex::kRexOk || !sliceFits(slice)) {
        r.ended = true;
        return false;
    }
    r.left.resize(size_t(slice.frames));
    if (r.info.channels == 2)
        r.right.resize(size_t(slice.frames));
    float* buffers[2] = {r.left.data(), r.info.channels == 2 ? r.right.data() : nullptr};
    if (calls->renderSlice(r.handle, index, slice.frames, buffers) != rex::kRexOk) {
        r.ended = true;
        return false;
    }
    r.sliceIndex = index;
    r.sliceLength = slice.frames;
    r.slicePosition = slice.ppqPosition;
    r.positionInSlice = 0;
    return true;
}

// Fills the buffer from alternating stretches of slice audio and silence. With a slice of 10000
// frames and a gap of 11025, a first read of 15000 gives 10000 frames of audio and 5000 of
// silence; the next read finds 6025 silent frames left.
int64_t REX2FileHandler::readFrames(int64_t count, void* buffer)
{
    if (!reader_)
        return 0;
    if (count < 0 || !buffer)
        return -1;
    Reader& r = *reader_;
    // A caller that reads until 0 must see the end.
    count = std::min(count, std::max<int64_t>(r.length - r.streamPosition, 0));
    const int32_t channels = r.info.channels;
    auto* out = static_cast<float*>(buffer);
    int64_t remaining = count;
    auto silence = [&](int64_t frames) {
        std::fill_n(out, size_t(frames) * size_t(channels), 0.0f);
        out += frames * channels;
        remaining -= frames;
    };
    while (remaining > 0) {
        if (r.positionInSlice >= r.sliceLength) {
            // Before the first slice, position and length are both 0, and without this test the
            // file would begin with a gap.
            if (r.sliceIndex >= 0) {
                const int64_t tail = r.sliceLength + r.gap() - r.positionInSlice;
                if (tail > 0) {
                    const int64_t frames = std::min(tail, remaining);
                    silence(frames);
                    r.positionInSlice += int32_t(frames);
                    // Stops before the next slice is rendered when the request ends inside or
                    // exactly at the end of the gap.
                    if (remaining == 0)
                        break;
                }
            }
            if (!nextSlice()) {
                // The missing audio is still counted as read, so the stream goes on to its
                // announced length instead of ending in an error.
                silence(remaining);
                break;
            }
        }
        const int64_t frames = std::min<int64_t>(r.sliceLength - r.positionInSlice, remaining);
        const float* left = r.left.data() + r.positionInSlice;
        if (channels == 1) {
            std::copy_n(left, size_t(frames), out);
        } else {
            const float* right = r.right.data() + r.positionInSlice;
            for (int64_t i = 0; i < frames; ++i) {
                out[2 * i] = left[i];
                out[2 * i + 1] = right[i];
            }
        }
        out += frames * channels;
        remaining -= frames;
        r.positionInSlice += int32_t(frames);
    }
    r.streamPosition += count;
    return count;
}

int64_t REX2FileHandler::writeFrames(int64_t count, const void* buffer)
{
    (void)count;
    (void)buffer;
    return -1;
}

// Rendering only moves forward, so there is no real seeking; a caller may merely confirm where it
// stands.
int64_t REX2FileHandler::setPosition(int64_t frame)
{
    if (!reader_ || frame != reader_->streamPosition)
        return -1;
    return frame;
}

int64_t REX2FileHandler::getPosition() { return reader_ ? reader_->streamPosition : -1; }

bool REX2FileHandler::startRexPreview()
{
    const rex::RexCalls* calls = rex::calls();
    return reader_ && reader_->handle && calls && calls->startPreview(reader_->handle) == rex::kRexOk;
}

bool REX2FileHandler::stopRexPreview()
{
    const rex::RexCalls* calls = rex::calls();
    return reader_ && reader_->handle && calls && calls->stopPreview(reader_->handle) == rex::kRexOk;
}

bool REX2FileHandler::renderRexPreview(int64_t frames, float** buffers)
{
    const rex::RexCalls* calls = rex::calls();
    if (!reader_ || !reader_->handle || !calls || !buffers || frames < 0 ||
        frames > std::numeric_limits<int32_t>::max())
        return false;
    // The channel count comes from the file and not from the loop. In previews-only mode that is
    // the format the AIFF header gave.
    const bool stereo = file_ && file_->getStoredNumChannels() > 1;
    float* pair[2] = {buffers[0], stereo ? buffers[1] : nullptr};
    return calls->renderPreviewBatch(reader_->handle, int32_t(frames), pair) == rex::kRexOk;
}

// Quarters times seconds per quarter times sample rate. A ppqLength of 61440 is 4 quarters; at a
// tempo of 120000, or 120 per minute, they last 2 seconds, which is 88200 frames at 44100 Hz.
int64_t REX2FileHandler::getRexPreviewLength()
{
    if (!reader_ || !reader_->handle || reader_->info.tempo <= 0)
        return 0;
    const rex::RexInfo& info = reader_->info;
    const double frames =
        ((double(info.ppqLength) * (60.0 / (double(info.tempo) / 1000.0))) / 15360.0) * double(info.sampleRate);
    return std::fabs(frames) < 1.0 ? 0 : int64_t(frames);
}

AudioFile* REX2FileHandler::createRexFile(FPath* path)
{
    if (!file_ || !path)
        return nullptr;
    CmObject* attribute = file_->getObjectAttribute(kRexName);
    if (!attribute || !attribute->isA("AiffRexData"))
        return nullptr;
    // Changes the caller's own path object, but only after the checks above have passed.
    path->setFileType(*AIFFFileHandler::getRexFileType());
    path->addExtension(true);
    auto* rex = new AudioFile(path);
    rex->copyFormat(*file_);
    // A clone, so that the two files do not share one slice list.
    rex->setObjectAttribute(kRexName, attribute->clone());
    return rex;
}

const FFileType* REX2FileHandler::getFileType() { return &rex2Type(); }

bool REX2FileHandler::startUp()
{
    rex2Type().setDescription(UTranslator::instance().translate("REX 2 File"));
    // Registered without a probe function, and without the writable flag, in line with openWrite
    // answering false.
    AudioFile::registerHandler(rex2Type(), &makeREX2FileHandler, nullptr,
                               AMetaHandler::kRegistered | AMetaHandler::kEncoded);
    return true;
}

bool REX2FileHandler::shutDown()
{
    if (libraryLoaded)
        rex::unloadLibrary();
    return true;
}

void REX2FileHandler::resetLibraryForTesting()
{
    rex::unloadLibrary();
    libraryLoaded = false;
}

void registerREX2FileHandlerClasses()
{
    registerClass<REX2FileHandler>(AudioFileHandler::classRecord(), &createREX2FileHandler);
    // Function-local statics are constructed on the first call only, so calling this again adds no
    // second hook.
    static FInitializer hook(&REX2FileHandler::startUp, "REX2FileHandler", "AIFFFileHandler", FHookScope::kProgram);
    static FTerminator end(&REX2FileHandler::shutDown, "REX2FileHandler", FHookScope::kProgram);
}

} // namespace lumetra
