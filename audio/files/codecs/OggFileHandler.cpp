/*
 * Opens, reads, writes and seeks Ogg Vorbis files for an AudioFile, and copies format and tags
 * from the stream to that file. Reading runs from byteStream_ through decoder_ and the block
 * buffer of reader_; writing passes the caller's PCM to encoder_, which puts its pages on
 * byteStream_. position_ is the current frame on either path and, while writing, also the stored
 * length. mode_ decides which path a call may take. A write has to end with close, which is where
 * the encoder is told to finish the stream.
 */
#include "audio/files/codecs/OggFileHandler.h"

#include "audio/files/codecs/DecodedFrames.h"
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/OggCoderStreams.h"
#include "audio/files/codecs/OggComments.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FBufferedStream.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

constexpr const char* kInfoAttribute = "Info String Attribute";
constexpr const char* kTagAttribute = "ID3v1Tag";

FFileType& oggType()
{
    // Built on first use and never deleted, so registration and getFileType share one object whose
    // address stays valid.
    static auto* type = new FFileType("Ogg Vorbis File", "OggS", "ogg", "ogg", "audio/x-ogg", nullptr);
    return *type;
}

AudioFileHandler* makeOggFileHandler(AudioFile* file) { return new OggFileHandler(file); }

CmObject* createOggFileHandler() { return new OggFileHandler(nullptr); }

// The decimal value at the start of a text, as atoi reads it, without its overflow.
int32_t leadingNumber(std::string_view text)
{
    // Whatever follows the digits is ignored: "2004-05-01" gives 2004 and "3/12" gives 3. A text
    // without leading digits gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Clamping after each digit keeps the next value * 10 + 9 well inside 64 bits, so a long run
    // of digits ends at 2147483647, or at its negative after a minus sign.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    return int32_t(negative ? -value : value);
}

} // namespace

OggFileHandler::OggFileHandler(AudioFile* file) : AudioFileHandler(file)
{
    // Handlers made by createOggFileHandler have no file.
    if (file_)
        file_->setFileFlag(AudioFile::kCompressed, true);
}

OggFileHandler::~OggFileHandler()
{
    if (encoder_) {
        encoder_->finish();
        encoder_->release();
        encoder_ = nullptr;
    }
    releaseStreams();
}

void OggFileHandler::releaseStreams()
{
    // The reader was built over the decoder, so it goes before the decoder is closed.
    if (reader_) {
        reader_->release();
        reader_ = nullptr;
    }
    if (decoder_) {
        decoder_->close();
        decoder_->release();
        decoder_ = nullptr;
    }
}

const FFileType* OggFileHandler::getFileType(int32_t index) { return index == 0 ? &oggType() : nullptr; }

bool OggFileHandler::startUp()
{
    oggType().setDescription(tr("Ogg Vorbis File"));
    FFileType::registerType(oggType());
    return AudioFile::registerHandler(oggType(), &makeOggFileHandler, nullptr,
                                      AMetaHandler::kRegistered | AMetaHandler::kWritable | AMetaHandler::kEncoded);
}

OggDecoder* OggFileHandler::makeDecoder() { return new OggDecoder(); }

bool OggFileHandler::openRead(int32_t fileSystemMode)
{
    if (fileSystemMode & 2)
        return false;
    if (!AudioFileHandler::openRead(fileSystemMode))
        return false; // the base took the handler off its file
    releaseStreams();
    decoder_ = makeDecoder();
    // The base has already opened the file here, so when the decoder refuses the stream the base
    // must be closed again before the failure is reported.
    if (!decoder_->open(byteStream_)) {
        releaseStreams();
        AudioFileHandler::close();
        return false;
    }
    reader_ = new FBlockStreamReader(decoder_, kReaderBlockBytes);
    position_ = 0;
    mode_ = kReading;
    return true;
}

bool OggFileHandler::openWrite()
{
    if (!AudioFileHandler::openWrite())
        return false;
    if (!encoder_)
        encoder_ = new OggEncoder();
    CmObject* settings = file_->getObjectAttribute(OggEncoderAttribute::kName);
    CmObject* tag = file_->getObjectAttribute(kTagAttribute);
    // The order matters: the settings set the encoder up, the tag adds its comments, and start
    // then writes the headers that contain them. Missing settings arrive as null and fail the
    // open, while a missing tag is just skipped.
    const bool ok = encoder_->configure(*file_, dynamic_cast<OggEncoderAttribute*>(settings)) &&
                    (!dynamic_cast<ID3v1Tag*>(tag) || encoder_->configure(*file_, tag)) &&
                    encoder_->start(byteStream_);
    if (!ok) {
        encoder_->finish();
        encoder_->release();
        encoder_ = nullptr;
        FPath* path = file_->getPath();
        AudioFileHandler::close();
        // No file without its headers is left behind.
        if (path)
            FNFileSystem::getNativeFileSystem().removeFile(path);
        return false;
    }
    position_ = 0;
    mode_ = kWriting;
    return true;
}

bool OggFileHandler::close()
{
    bool ok = true;
    releaseStreams();
    if (mode_ == kWriting && encoder_) {
        // The last pages: a full disk here fails the close.
        ok = encoder_->write(nullptr, 0) == 0;
        encoder_->finish();
        encoder_->release();
        encoder_ = nullptr;
    }
    mode_ = kReading;
    // The base close stands first in the expression so that it runs even when the last write
    // failed.
    return AudioFileHandler::close() && ok;
}

bool OggFileHandler::readHeader()
{
    if (!file_ || !byteStream_)
        return false;
    // An existing decoder is used as it is. Without one, a temporary decoder reads the headers
    // from byteStream_, so format and tags can be had without openRead.
    OggDecoder* decoder = decoder_;
    OggDecoder* temporary = nullptr;
    if (!decoder) {
        temporary = makeDecoder();
        if (!temporary->open(byteStream_)) {
            temporary->close();
            temporary->release();
            return false;
        }
        decoder = temporary;
    } else if (!decoder->isOpen() && !decoder->initialize()) {
        return false;
    }
    byteStream_->byteOrder = 0;
    // These values describe the PCM the decoder delivers, not the compressed data; a stereo stream
    // therefore has 4 bytes per frame. The stored length is in frames.
    file_->setBigEndian(0);
    file_->setNumChannels(decoder->getChannels());
    file_->setSampleRate(double(decoder->getRate()));
    file_->setSampleType(kSampleSigned);
    file_->setBitsPerSample(16);
    file_->setStoredLength(decoder->getTotalFrames());
    bitrate_ = float(decoder->getBitrate());

    if (!file_->getObjectAttribute(kInfoAttribute)) {
        char line[64];
        // Whole kilobits, rounded down: a bit rate of 127999 shows as 127.
        std::snprintf(line, sizeof line, tr("Bitrate: %d kbps"), int(bitrate_ / 1000));
        const std::string info = std::string(tr("Ogg Vorbis File")) + "\n" + line;
        file_->setObjectAttribute(kInfoAttribute, new CmString(info.c_str()));
    }

    auto* tag = new ID3v1Tag();
    std::string artist, album, title;
    // Repeated artists, albums and titles are joined, so ARTIST=A followed by ARTIST=B gives
    // "A/B". For genre, track number and date the last field wins.
    for (int32_t i = 0; i < decoder->countComments(); ++i) {
        int32_t length = 0;
        const char* comment = decoder->getComment(i, length);
        if (!comment)
            continue;
        const std::string_view field(comment, size_t(length));
        std::string_view value;
        if (oggcomments::valueOf(field, "ARTIST", value))
            oggcomments::join(artist, value);
        else if (oggcomments::valueOf(field, "ALBUM", value))
            oggcomments::join(album, value);
        else if (oggcomments::valueOf(field, "TITLE", value))
            oggcomments::join(title, value);
        else if (oggcomments::valueOf(field, "GENRE", value)) {
            // The value comes from the stream at whatever length it has there, so it is cut before
            // the conversion. A name that genreIndex does not find is stored as 255.
            const std::string name = oggcomments::fromUtf8(value.substr(0, oggcomments::kMaxFieldBytes));
            const int32_t genre = ID3v1Tag::genreIndex(name.c_str());
            tag->genre = uint8_t(genre < 0 ? 255 : genre);
        } else if (oggcomments::valueOf(field, "TRACKNUMBER", value))
            tag->track = uint8_t(leadingNumber(value));
        else if (oggcomments::valueOf(field, "DATE", value))
            tag->year = leadingNumber(value);
    }
    // Conversion waits until all fields are joined, because join finds its cutting point by UTF-8
    // character boundaries.
    const auto text = [](const std::string& utf8) {
        const std::string memory = oggcomments::fromUtf8(utf8);
        return CmStr(memory.c_str(), int32_t(memory.size()));
    };
    tag->artist = text(artist);
    tag->album = text(album);
    tag->title = text(title);
    file_->setObjectAttribute(kTagAttribute, tag);

    if (temporary) {
        temporary->close();
        temporary->release();
        // Reading the headers moved the stream, and a decoder opened on it later has to find them
        // from the first byte again.
        byteStream_->rewind();
    }
    return true;
}

void OggFileHandler::importAttributes(CmArray& attributeList) { importTagAttribute(attributeList, *file_); }

int64_t OggFileHandler::readFrames(int64_t count, void* buffer)
{
    if (!file_ || mode_ != kReading)
        return -1;
    return readDecodedFrames(reader_, *file_, position_, count, buffer);
}

int64_t OggFileHandler::writeFrames(int64_t count, const void* buffer)
{
    const int64_t bytesPerFrame = file_ ? file_->getStoredBytesPerFrame() : 0;
    // A count of 0 must not get through, because a write of 0 bytes tells the encoder to end the
    // stream. The comparison with INT64_MAX / bytesPerFrame keeps the multiplication below from
    // overflowing.
    if (!byteStream_ || !encoder_ || count <= 0 || bytesPerFrame <= 0 || mode_ != kWriting || !buffer ||
        count > INT64_MAX / bytesPerFrame)
        return -1;
    const int64_t put = encoder_->write(buffer, count * bytesPerFrame);
    // The encoder's 0 or -1 goes to the caller unchanged, and neither the position nor the stored
    // length moves.
    if (put <= 0)
        return put;
    // The encoder answers in bytes: 4096 bytes of 16-bit stereo advance the position by 1024
    // frames.
    const int64_t frames = put / bytesPerFrame;
    position_ += frames;
    file_->setStoredLength(position_);
    return frames;
}

int64_t OggFileHandler::setPosition(int64_t frame)
{
    // This test comes before the mode check, so asking for the current frame succeeds while
    // writing too; any other frame is then refused with -1.
    if (frame == position_)
        return frame;
    if (!byteStream_ || mode_ != kReading || !decoder_)
        return -1;
    // The decoder can be ahead of position_ by what the reader holds, and one block of 65536 bytes
    // is 16384 frames of 16-bit stereo. A refused seek answers with the old position instead of -1
    // and leaves the reader's buffer alone, so callers must compare the result with the frame they
    // asked for.
    if (decoder_->seekFrame(frame) < 0)
        return position_;
    // Nothing decoded before the seek may be delivered after it.
    if (reader_)
        reader_->flush();
    position_ = frame;
    return frame;
}

void registerOggFileHandlerClasses()
{
    registerClass<OggFileHandler>(AudioFileHandler::classRecord(), &createOggFileHandler);
    // Being a function-local static, the hook is constructed on the first call only and lives
    // until the program ends.
    static FInitializer hook(&OggFileHandler::startUp, "OggFileHandler");
}

} // namespace lumetra
