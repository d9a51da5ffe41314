/*
 * Moves whole frames between callers and one byte stream, which openRead or openWrite puts in
 * byteStream_ and close takes away; without it, transfers and positions answer -1. Frame numbers
 * become byte offsets through two fields of the owning AudioFile, its bytes per frame and its data
 * offset, so a format's header code has to settle both before frames move. The file's stored
 * length is shared the same way: it bounds reads, grows with writes, and updateLength derives it
 * from the stream's size. Failed opens undo themselves here, so callers have no stream to clean
 * up.
 */
#include "audio/files/streams/AudioFileHandler.h"

#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FStream.h"

#include <algorithm>

namespace lumetra {

namespace {
// Transfers go to the byte stream in pieces of at most this many bytes.
constexpr int64_t kMaxTransfer = int64_t(1) << 30;
// A streamed write starts the disk's writing every this many of its buffers.
constexpr int64_t kBuffersPerWriteback = 8;
} // namespace

AudioFileHandler::~AudioFileHandler()
{
    // The call is qualified because the derived part is already gone when a base destructor runs:
    // a format's own close override is not reached from here, and a format that needs it must
    // close earlier.
    if (byteStream_)
        AudioFileHandler::close();
}

int64_t AudioFileHandler::streamSize(FStream& stream)
{
    // Measuring moves the stream to its end, so the old position is put back; it is skipped when
    // tell failed, as there is nothing to return to.
    const int64_t here = stream.tell();
    const int64_t end = stream.seek(0, kSeekFromEnd);
    if (here >= 0)
        stream.seek(here, kSeekFromStart);
    return end;
}

FStream* AudioFileHandler::openAuxStream(int32_t fileSystemMode)
{
    FPath* path = file_ ? file_->getPath() : nullptr;
    if (!path)
        return nullptr;
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    FStream* stream = system.openFile(path, fileSystemMode);
    // Zero and a negative size are both refused, so a header parser does not start on an empty
    // file. The size check restores the position, and the stream is handed out where the open left
    // it.
    if (stream && streamSize(*stream) <= 0) {
        system.closeFile(stream);
        stream = nullptr;
    }
    return stream;
}

void AudioFileHandler::closeAuxStream(FStream* stream)
{
    if (stream)
        FNFileSystem::getNativeFileSystem().closeFile(stream);
}

int64_t AudioFileHandler::getDataOffset() const { return file_ ? file_->getStoredDataOffset() : 0; }

bool AudioFileHandler::openRead(int32_t fileSystemMode)
{
    byteStream_ = openAuxStream(fileSystemMode);
    if (!byteStream_)
        return false;
    file_->setFileFlag(AudioFile::kHandlerBusy, true);
    // The parse is skipped once the format is known, so reopening a described file costs only the
    // open. The busy flag must be cleared on both ways out, or later changes to the file's fields
    // would not mark its header dirty.
    if (!file_->hasFileFlag(AudioFile::kFormatKnown) && !readHeader()) {
        file_->setFileFlag(AudioFile::kHandlerBusy, false);
        close();
        // A file whose header this format cannot read has no handler until one is
        // chosen again.
        file_->detachHandler(this);
        // This may destroy the handler, so it comes after the last use of its members, and the
        // file has let go of its pointer by then.
        release();
        return false;
    }
    file_->setFileFlag(AudioFile::kHandlerBusy, false);
    return true;
}

bool AudioFileHandler::openWrite()
{
    FPath* path = file_ ? file_->getPath() : nullptr;
    if (!path)
        return false;
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    byteStream_ = system.createFile(path, 15);
    if (!byteStream_)
        return false;
    // The count belongs to one written file; a remainder from an earlier one would start the
    // disk's writing too soon.
    unstarted_ = 0;
    // Write-behind is tried first; when the stream declines it, the same size becomes its ordinary
    // buffer, and the caller's thread does the writing. A byte stream that is no FFileStream keeps
    // its own buffering.
    if (const int64_t buffer = file_->getStreamedWriteBuffer(); buffer > 0)
        if (auto* stream = dynamic_cast<FFileStream*>(byteStream_); stream && !stream->setWriteBehind(size_t(buffer)))
            stream->setBufferSize(size_t(buffer));
    // The length is reset before the header is written, so the header starts from an empty file;
    // writeFrames then raises the length as frames arrive.
    file_->setStoredLength(0);
    if (!writeHeader()) {
        // No empty, headerless file is left behind.
        close();
        system.removeFile(path);
        return false;
    }
    return true;
}

bool AudioFileHandler::close()
{
    if (FStream* stream = byteStream_) {
        // The member is cleared before the stream is closed, so a second close finds nothing to do
        // and answers true, even after a first one that failed.
        byteStream_ = nullptr;
        return FNFileSystem::getNativeFileSystem().closeFile(stream);
    }
    return true;
}

bool AudioFileHandler::hasFailed(FStream& stream)
{
    // Only an FFileStream reports an error here; for another kind of stream the answer is false,
    // which means not known to have failed.
    auto* file = dynamic_cast<FFileStream*>(&stream);
    return file && file->getError() != 0;
}

bool AudioFileHandler::updateLength()
{
    const int64_t bytesPerFrame = file_->getStoredBytesPerFrame();
    if (!byteStream_ || bytesPerFrame <= 0)
        return false;
    // The division drops a trailing partial frame: 1047 bytes with a data offset of 44 and 4 bytes
    // per frame leave 1003 bytes, which is 250 frames.
    const int64_t size = streamSize(*byteStream_);
    if (size < 0)
        return false;
    // A file cut short inside its header holds no frames.
    file_->setStoredLength(std::max<int64_t>(0, (size - file_->getStoredDataOffset()) / bytesPerFrame));
    return true;
}

void AudioFileHandler::importAttributes(CmArray& attributeList) { (void)attributeList; }

void AudioFileHandler::validateAttributes() {}

bool AudioFileHandler::getChannelName(int32_t index, CmStr& name)
{
    // This asks the file's getter and not the stored field, so the header can be read first if it
    // has not been.
    const int32_t channels = file_->getNumChannels();
    if (channels == 1 && index == 0) {
        name = "C";
        return true;
    }
    if (channels == 2 && (index == 0 || index == 1)) {
        name = index == 0 ? "L" : "R";
        return true;
    }
    return false;
}

int64_t AudioFileHandler::readFrames(int64_t count, void* buffer)
{
    const int64_t bytesPerFrame = file_->getStoredBytesPerFrame();
    if (!byteStream_ || count <= 0 || bytesPerFrame <= 0 || !buffer)
        return -1;
    // Bytes after the file's last frame belong to other chunks, never to the audio.
    const int64_t position = getPosition();
    if (position < 0)
        return -1;
    // With 1000 frames stored and the position at 990, a request for 64 becomes 10. At or past the
    // end the count becomes 0, which is answered as 0 and not as an error.
    count = std::min(count, std::max<int64_t>(0, file_->getStoredLength() - position));
    if (count == 0)
        return 0;
    const int64_t wanted = count * bytesPerFrame;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // A stream may give less than asked, so the loop goes on until it has everything or a read
    // brings nothing. An error after some bytes have arrived still answers the whole frames read
    // so far.
    while (done < wanted) {
        const int64_t got = byteStream_->read(bytes + done, std::min(wanted - done, kMaxTransfer));
        if (got <= 0)
            break;
        done += got;
    }
    return done / bytesPerFrame;
}

int64_t AudioFileHandler::writeFrames(int64_t count, const void* buffer)
{
    const int64_t bytesPerFrame = file_->getStoredBytesPerFrame();
    if (!byteStream_ || count <= 0 || bytesPerFrame <= 0 || !buffer)
        return -1;
    // A file opened for reading takes no frames, and that is no failure of the disk.
    if (auto* file = dynamic_cast<FFileStream*>(byteStream_); file && !(file->getOpenMode() & kOpenReadWriteMask))
        return 0;
    const int64_t wanted = count * bytesPerFrame;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < wanted) {
        const int64_t put = byteStream_->write(bytes + done, std::min(wanted - done, kMaxTransfer));
        if (put <= 0)
            break;
        done += put;
    }
    // A write the file refused (a full disk) fails, also when the buffer took the bytes.
    if (hasFailed(*byteStream_))
        return -1;
    if (done == 0)
        return 0;
    // Inside this block buffer is the streamed piece size and hides the parameter of the same
    // name. With pieces of 1 MiB the disk's writing is started after each 8 MiB or more, and the
    // count begins again at 0.
    if (const int64_t buffer = file_->getStreamedWriteBuffer(); buffer > 0) {
        unstarted_ += done;
        if (unstarted_ >= buffer * kBuffersPerWriteback)
            if (auto* stream = dynamic_cast<FFileStream*>(byteStream_)) {
                stream->startWriteback();
                unstarted_ = 0;
            }
    }
    // The length only grows: overwriting frames in the middle leaves it alone, while a write that
    // ends at frame 1200 of a 1000-frame file raises it to 1200.
    const int64_t position = getPosition();
    if (position > file_->getStoredLength())
        file_->setStoredLength(position);
    return done / bytesPerFrame;
}

int64_t AudioFileHandler::setPosition(int64_t frame)
{
    if (!byteStream_)
        return -1;
    const int64_t bytesPerFrame = file_->getStoredBytesPerFrame();
    // The limit is found by dividing, because the product below could itself overflow int64 before
    // a comparison saw it.
    if (frame < 0 || (bytesPerFrame > 0 && frame > (INT64_MAX - file_->getStoredDataOffset()) / bytesPerFrame))
        return -1;
    const int64_t reached = byteStream_->seek(frame * bytesPerFrame + file_->getStoredDataOffset(), kSeekFromStart);
    return reached < 0 ? reached : frame;
}

int64_t AudioFileHandler::getPosition()
{
    const int64_t bytesPerFrame = file_->getStoredBytesPerFrame();
    if (!byteStream_ || bytesPerFrame <= 0)
        return -1;
    const int64_t position = byteStream_->tell();
    if (position < 0)
        return position;
    // A stream standing inside the header can give a negative frame: byte 40 with a data offset of
    // 44 and 4 bytes per frame is frame -1, which readFrames refuses.
    return (position - file_->getStoredDataOffset()) / bytesPerFrame;
}

double AudioFileHandler::getBitRate()
{
    // For 44100 Hz and 4 bytes per frame this is 8 * 44100 * 4 = 1411200.
    return 8.0 * file_->getStoredSampleRate() * file_->getStoredBytesPerFrame();
}

bool AudioFileHandler::renderRexPreview(int64_t frames, float** buffers)
{
    (void)frames;
    (void)buffers;
    return false;
}

AudioFile* AudioFileHandler::createRexFile(FPath* path)
{
    (void)path;
    return nullptr;
}

// No creator is given, because the class has pure virtual methods and cannot be instantiated by
// itself.
void registerAudioFileHandlerClasses() { registerClass<AudioFileHandler>(FShared::classRecord(), nullptr); }

} // namespace lumetra
