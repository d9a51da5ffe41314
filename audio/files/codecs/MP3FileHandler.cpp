#include "audio/files/codecs/MP3FileHandler.h"

#include "audio/files/codecs/DecodedFrames.h"
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/codecs/MPEGDecoder.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FBufferedStream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace lumetra {

namespace {

constexpr const char* kInfoAttribute = "Info String Attribute";
constexpr const char* kTagAttribute = "ID3v1Tag";

FFileType* makeType(const char* description, const char* macType, const char* extension)
{
    return new FFileType(description, macType, extension, extension, "audio/x-mpeg", nullptr);
}

FFileType& mpegType(int32_t index)
{
    static FFileType* types[3] = {makeType("MPEG Layer 3 File", "Mp3 ", "mp3"),
                                  makeType("MPEG Layer 2 File", "Mp2 ", "mp2"),
                                  makeType("MPEG File", "MPEG", "mpeg")};
    return *types[index];
}

AudioFileHandler* makeMP3FileHandler(AudioFile* file) { return new MP3FileHandler(file); }

CmObject* createMP3FileHandler() { return new MP3FileHandler(nullptr); }

// Releases a reference-counted object at the end of a scope.
struct Releaser {
    void operator()(FShared* object) const
    {
        if (object)
            object->release();
    }
};

} // namespace

MP3FileHandler::MP3FileHandler(AudioFile* file) : AudioFileHandler(file)
{
    if (file_)
        file_->setFileFlag(AudioFile::kCompressed, true);
}

MP3FileHandler::~MP3FileHandler()
{
    releaseEncoder();
    releaseStreams();
    streamInfo_.reset();
}

void MP3FileHandler::releaseStreams()
{
    if (reader_) {
        reader_->release();
        reader_ = nullptr;
    }
    if (decoder_) {
        if (auto* pro = dynamic_cast<MP3ProDecoder*>(decoder_))
            pro->close();
        else if (auto* mpeg = dynamic_cast<MPEGDecoder*>(decoder_))
            mpeg->close();
        decoder_->release();
        decoder_ = nullptr;
    }
}

void MP3FileHandler::releaseEncoder()
{
    if (encoder_) {
        encoder_->finish();
        encoder_->release();
        encoder_ = nullptr;
    }
}

MP3ProStreamInfo* MP3FileHandler::getStreamInfo()
{
    if (streamInfoTried_ || !byteStream_)
        return streamInfo_.get();
    streamInfoTried_ = true;
    streamInfo_ = MP3ProStreamInfo::create();
    if (!streamInfo_)
        return nullptr;
    // The analysis sees the bytes after a leading ID3v2 tag, which cover art makes long.
    const int64_t at = byteStream_->tell();
    const int64_t fileSize = byteStream_->seek(0, kSeekFromEnd);
    uint8_t start[10] = {};
    byteStream_->seek(0, kSeekFromStart);
    const int64_t tagBytes = byteStream_->read(start, 10) == 10 ? MPEGDecoder::id3v2SkipBytes(start, 10) : 0;
    std::vector<uint8_t> head(kAnalysisBytes);
    int64_t got = 0;
    if (tagBytes < fileSize && byteStream_->seek(tagBytes, kSeekFromStart) == tagBytes)
        got = byteStream_->read(head.data(), int64_t(head.size()));
    byteStream_->seek(at, kSeekFromStart);
    if (got <= 0 || !streamInfo_->analyse(head.data(), int32_t(got), fileSize) || streamInfo_->getSampleRate() < 1)
        streamInfo_.reset();
    return streamInfo_.get();
}

uint16_t MP3FileHandler::lameCrc16(const uint8_t* bytes, size_t count)
{
    // CRC-16 with the polynomial 0x8005, bits taken low first, from 0: the LAME tag's own.
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int32_t bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

bool MP3FileHandler::readInfoFrame(const uint8_t* frame, int32_t size, const MPEGAudioFrameHeader& header)
{
    // Side information lies between the header (and its CRC) and the tag.
    const bool mono = header.getChannelMode() == 3;
    const bool mpeg1 = header.getVersionBits() == 3;
    const int32_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const int32_t crc = (header.getBytes()[1] & 1) ? 0 : 2;
    int32_t at = 4 + crc + sideInfo;
    if (header.getLayer() != 3 || at + 8 > size)
        return false;
    const uint8_t* tag = frame + at;
    if (!(std::equal(tag, tag + 4, "Xing") || std::equal(tag, tag + 4, "Info")))
        return false;
    // "Info" is the same frame for a constant bit rate.
    if (std::equal(tag, tag + 4, "Xing"))
        variableBitrate_ = 1;
    const uint32_t flags = uint32_t(tag[4]) << 24 | uint32_t(tag[5]) << 16 | uint32_t(tag[6]) << 8 | tag[7];
    // The frame count, when the frame has one: a count the frames do not show is damage.
    if ((flags & 1) && at + 12 <= size)
        announcedFrames_ = int64_t(uint32_t(frame[at + 8]) << 24 | uint32_t(frame[at + 9]) << 16 |
                                   uint32_t(frame[at + 10]) << 8 | frame[at + 11]);
    at += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    // The LAME tag's last two bytes are the CRC-16 of the frame's first 190: a tag that
    // fails it is damaged, and decoders ignore its trims.
    if (at + 36 <= size && std::equal(frame + at, frame + at + 4, "LAME")) {
        const int32_t checked = at + 34;
        lameTagDamaged_ = checked != 190 || lameCrc16(frame, size_t(checked)) !=
                                                (uint16_t(frame[checked]) << 8 | frame[checked + 1]);
    }
    if (at + 24 <= size && std::equal(frame + at, frame + at + 4, "LAME")) {
        const uint8_t* d = frame + at + 21;
        const int64_t delay = int64_t(d[0]) << 4 | d[1] >> 4;
        const int64_t padding = int64_t(d[1] & 0x0F) << 8 | d[2];
        leadingTrim_ = delay + kDecoderDelay;
        trailingTrim_ = padding > kDecoderDelay ? padding - kDecoderDelay : 0;
        if (padding <= kDecoderDelay)
            leadingTrim_ = delay + padding;
    }
    return true;
}

const FFileType* MP3FileHandler::getFileType(int32_t index)
{
    return index >= 0 && index < 3 ? &mpegType(index) : nullptr;
}

bool MP3FileHandler::probe(FPath* path)
{
    if (!path || !path->isA("FNPath"))
        return false;
    FNFileSystem& fileSystem = FNFileSystem::getNativeFileSystem();
    FStream* stream = fileSystem.openFile(path, 0);
    if (!stream)
        return false;
    bool found = false;
    {
        std::unique_ptr<FBlockStreamReader, Releaser> reader(new FBlockStreamReader(stream, kReaderBlockBytes));
        MPEGAudioFrameHeader header;
        found = header.sync(*reader, true) && header.getLayer() >= 1 && header.getLayer() <= 3;
    }
    fileSystem.closeFile(stream);
    return found;
}

bool MP3FileHandler::startUp()
{
    static const char* const descriptions[3] = {"MPEG Layer 3 File", "MPEG Layer 2 File", "MPEG File"};
    bool ok = true;
    for (int32_t i = 0; i < 3; ++i) {
        FFileType& type = mpegType(i);
        type.setDescription(tr(descriptions[i]));
        FFileType::registerType(type);
        ok = AudioFile::registerHandler(type, &makeMP3FileHandler, &MP3FileHandler::probe,
                                        AMetaHandler::kRegistered | AMetaHandler::kWritable |
                                            AMetaHandler::kEncoded) &&
             ok;
    }
    return ok;
}

bool MP3FileHandler::openRead(int32_t fileSystemMode)
{
    if (fileSystemMode & 2)
        return false;
    if (!AudioFileHandler::openRead(fileSystemMode))
        return false; // the base took the handler off its file
    releaseStreams();
    byteStream_->rewind();
    bool opened = false;
    if (getStreamInfo()) {
        // A file the module takes is decoded by it; without all its decoder entries the
        // open fails.
        MP3ProDecoder* pro = MP3ProDecoder::create();
        decoder_ = pro;
        opened = pro && pro->open(byteStream_);
    } else {
        auto* mpeg = new MPEGDecoder();
        decoder_ = mpeg;
        opened = mpeg->open(byteStream_);
    }
    if (!opened) {
        releaseStreams();
        streamInfo_.reset();
        streamInfoTried_ = false;
        AudioFileHandler::close();
        return false;
    }
    reader_ = new FBlockStreamReader(decoder_, kReaderBlockBytes);
    byteStream_->rewind();
    position_ = 0;
    mode_ = kReading;
    return true;
}

bool MP3FileHandler::openWrite()
{
    if (!file_)
        return false;
    // The encoder is checked first, so that a missing module leaves no file behind.
    releaseEncoder();
    encoder_ = MP3ProEncoder::create();
    if (!encoder_ || !AudioFileHandler::openWrite()) {
        releaseEncoder();
        return false;
    }
    auto* settings = dynamic_cast<MP3EncoderAttribute*>(file_->getObjectAttribute(MP3EncoderAttribute::kName));
    variableBitrate_ = settings && settings->has(MP3EncoderAttribute::kVariableBitrate) ? 1 : 0;
    tableOffset_ = -1;
    tableBytes_ = 0;
    bool ok = encoder_->configure(*file_, settings) && encoder_->start(byteStream_);
    if (ok) {
        // The index frame's place (when the encoder makes one), filled in on close: a
        // constant bit rate gets one too, so that decoders leave out the encoder's delay
        // and padding.
        std::vector<uint8_t> table;
        ok = encoder_->getVBRIndexTable(table);
        if (ok && !table.empty()) {
            tableOffset_ = byteStream_->tell();
            tableBytes_ = int64_t(table.size());
            ok = byteStream_->write(table.data(), tableBytes_) == tableBytes_;
        }
    }
    if (!ok) {
        releaseEncoder();
        FPath* path = file_->getPath();
        AudioFileHandler::close();
        // No file without its frames is left behind.
        if (path)
            FNFileSystem::getNativeFileSystem().removeFile(path);
        return false;
    }
    file_->setDataOffset(0);
    position_ = 0;
    mode_ = kWriting;
    return true;
}

bool MP3FileHandler::finishWriting()
{
    // The encoder's last frames first: finishing without the drain lost them.
    bool ok = encoder_->write(nullptr, 0) == 0 && byteStream_;
    std::vector<uint8_t> table;
    if (ok && tableOffset_ >= 0 && encoder_->getVBRIndexTable(table) && int64_t(table.size()) == tableBytes_) {
        const int64_t end = byteStream_->seek(0, kSeekFromEnd);
        ok = byteStream_->seek(tableOffset_, kSeekFromStart) == tableOffset_ &&
             byteStream_->write(table.data(), tableBytes_) == tableBytes_ &&
             byteStream_->seek(end, kSeekFromStart) == end;
    }
    if (ok) {
        auto* tag = dynamic_cast<ID3v1Tag*>(file_->getObjectAttribute(kTagAttribute));
        if (tag) {
            byteStream_->seek(0, kSeekFromEnd);
            ok = tag->write(byteStream_);
        }
    }
    releaseEncoder();
    if (!ok)
        return false;
    // What was written is read back: its rate (a converted one), length and bit rate.
    byteStream_->flush();
    streamInfo_.reset();
    streamInfoTried_ = false;
    if (!readHeader())
        return false;
    if (MP3ProStreamInfo* info = getStreamInfo()) {
        bitrate_ = float(info->getBitrate());
        variableBitrate_ = info->isVariableBitrate() ? 1 : 0;
    }
    return true;
}

bool MP3FileHandler::close()
{
    releaseStreams();
    bool ok = true;
    if (mode_ == kWriting && encoder_)
        ok = finishWriting();
    releaseEncoder();
    streamInfo_.reset();
    streamInfoTried_ = false;
    mode_ = kReading;
    return AudioFileHandler::close() && ok;
}

bool MP3FileHandler::readHeader()
{
    if (!file_ || !byteStream_)
        return false;
    AudioFile& file = *file_;
    byteStream_->byteOrder = 1;
    file.setBigEndian(1);
    file.setFormatTag(0);
    file.getLoopPoints().clear();
    file.setMaxLoops(0);
    file.getAttributeList().removeAll();

    const int64_t fileSize = byteStream_->seek(0, kSeekFromEnd);
    if (fileSize <= 0)
        return false;
    int64_t audioEnd = fileSize;
    auto* tag = new ID3v1Tag();
    tag->insert = false;
    if (tag->read(*byteStream_)) {
        file.setObjectAttribute(kTagAttribute, tag);
        audioEnd = byteStream_->tell() - ID3v1Tag::kSize;
    } else {
        tag->release();
    }
    variableBitrate_ = 0;

    // The frame scan: the first header gives rate and channels, every header its samples
    // and its place for seeking.
    byteStream_->seek(0, kSeekFromStart);
    std::unique_ptr<FBlockStreamReader, Releaser> reader(new FBlockStreamReader(byteStream_, kReaderBlockBytes));
    // An ID3v2 tag (cover art makes it far longer than the header search) is passed over.
    uint8_t start[10] = {};
    const int64_t tagBytes = reader->read(start, 10) == 10 ? MPEGDecoder::id3v2SkipBytes(start, 10) : 0;
    if (tagBytes >= audioEnd || reader->seek(tagBytes, kSeekFromStart) != tagBytes)
        return false;
    MPEGAudioFrameHeader header;
    if (!header.sync(*reader, true) || header.getSampleRate() < 1 || header.getSamplesPerFrame() < 1)
        return false;
    firstHeader_ = header;
    file.setDataOffset(reader->tell() - 4);
    const int32_t rate = header.getSampleRate();
    const int32_t channels = header.getChannelMode() == 3 ? 1 : 2;
    samplesPerFrame_ = header.getSamplesPerFrame();
    frameOffsets_.clear();
    leadingTrim_ = trailingTrim_ = 0;
    announcedFrames_ = -1;
    lameTagDamaged_ = false;
    int64_t samples = 0;
    const int32_t bitRate = header.getBitRate();
    bool first = true;
    // Whether each frame begins where the one before it ends and the last one ends with the
    // audio: a file damaged anywhere else decodes to another length than the frames count.
    bool chained = true;
    int64_t expectedAt = reader->tell() - 4;
    for (;;) {
        const int64_t at = reader->tell() - 4;
        chained = chained && at == expectedAt;
        expectedAt = at + header.getFrameLength();
        const int32_t skip = header.getFrameLength() - 4;
        bool counted = true;
        if (first && skip > 0) {
            // An Info frame holds no audio; the decoder drops it and the LAME tag's trims.
            std::vector<uint8_t> frame(size_t(skip) + 4);
            std::copy(header.getBytes().begin(), header.getBytes().end(), frame.begin());
            const int64_t got = reader->read(frame.data() + 4, skip);
            if (got < skip)
                break;
            counted = !readInfoFrame(frame.data(), int32_t(frame.size()), header);
        } else if (skip > 0 && reader->seek(skip, kSeekFromCurrent) < 0) {
            break;
        }
        first = false;
        if (counted) {
            samples += header.getSamplesPerFrame();
            frameOffsets_.push_back(at);
            if (header.getBitRate() != bitRate)
                variableBitrate_ = 1;
        }
        // The scan ends at the audio's end or where no further header is found.
        if (reader->tell() >= audioEnd || !header.sync(*reader, true) || reader->tell() > audioEnd)
            break;
    }
    chained = chained && expectedAt == audioEnd && !lameTagDamaged_ &&
              (announcedFrames_ < 0 || announcedFrames_ == int64_t(frameOffsets_.size()));
    const int64_t trim = leadingTrim_ + trailingTrim_;
    if (trim > 0 && trim < samples)
        samples -= trim;
    else
        leadingTrim_ = trailingTrim_ = 0;
    // A broken chain: the length is what the decoder makes of the file, counted once here,
    // so that the length announced is the length delivered.
    if (!chained) {
        const int64_t decoded = countDecodedFrames(channels);
        if (decoded >= 0)
            samples = decoded;
    }
    if (!file.getObjectAttribute(kInfoAttribute)) {
        CmStr text;
        if (MP3ProStreamInfo* info = getStreamInfo()) {
            // The version word counts MPEG-2.5 as 3.
            const double version = info->getVersion() == 3 ? 2.5 : double(info->getVersion());
            std::string line = std::string(tr("MPEG %1.0f Layer %d")) + " - " + tr("Bitrate: %d kbps");
            if (const size_t at = line.find("%1.0f"); version == 2.5 && at != std::string::npos)
                line.replace(at, 5, "%1.1f");
            char formatted[128];
            std::snprintf(formatted, sizeof formatted, line.c_str(), version, info->getLayer(),
                          info->getBitrate() / 1000);
            text = CmStr(formatted);
        } else {
            firstHeader_.describe(text);
        }
        file.setObjectAttribute(kInfoAttribute, new CmString(text));
    }
    bitrate_ = samples > 0 ? float(8.0 * double(rate) * double(fileSize) / double(samples)) : 0.0f;
    file.setStoredLength(samples);
    file.setNumChannels(channels);
    file.setSampleRate(double(rate));
    file.setSampleType(kSampleSigned);
    file.setBitsPerSample(16);
    byteStream_->rewind();
    return true;
}

int64_t MP3FileHandler::countDecodedFrames(int32_t channels)
{
    const int64_t at = byteStream_->tell();
    byteStream_->rewind();
    AudioDecoder* decoder = nullptr;
    bool opened = false;
    if (getStreamInfo()) {
        MP3ProDecoder* pro = MP3ProDecoder::create();
        decoder = pro;
        opened = pro && pro->open(byteStream_);
    } else {
        auto* mpeg = new MPEGDecoder();
        decoder = mpeg;
        opened = mpeg->open(byteStream_);
    }
    int64_t bytes = 0;
    if (opened) {
        std::vector<uint8_t> block(kReaderBlockBytes);
        for (int64_t got; (got = decoder->read(block.data(), int64_t(block.size()))) > 0;)
            bytes += got;
    }
    if (auto* pro = dynamic_cast<MP3ProDecoder*>(decoder))
        pro->close();
    else if (auto* mpeg = dynamic_cast<MPEGDecoder*>(decoder))
        mpeg->close();
    if (decoder)
        decoder->release();
    byteStream_->seek(at, kSeekFromStart);
    return opened ? bytes / (2 * int64_t(channels)) : -1;
}

void MP3FileHandler::importAttributes(CmArray& attributeList) { importTagAttribute(attributeList, *file_); }

int64_t MP3FileHandler::readFrames(int64_t count, void* buffer)
{
    if (!file_ || mode_ != kReading)
        return -1;
    return readDecodedFrames(reader_, *file_, position_, count, buffer);
}

int64_t MP3FileHandler::writeFrames(int64_t count, const void* buffer)
{
    const int64_t bytesPerFrame = file_ ? file_->getStoredBytesPerFrame() : 0;
    if (!byteStream_ || !encoder_ || count <= 0 || bytesPerFrame <= 0 || mode_ != kWriting || !buffer ||
        count > INT64_MAX / bytesPerFrame)
        return -1;
    const int64_t put = encoder_->write(buffer, count * bytesPerFrame);
    if (put <= 0)
        return 0;
    const int64_t frames = put / bytesPerFrame;
    position_ += frames;
    file_->setStoredLength(position_);
    return frames;
}

int64_t MP3FileHandler::setPosition(int64_t frame)
{
    if (frame == position_)
        return frame;
    if (!byteStream_ || mode_ != kReading || !reader_ || frame < 0)
        return -1;
    int64_t start = frame - kPreRollFrames;
    int64_t skip = kPreRollFrames;
    if (frame < kPreRollFrames) {
        start = 0;
        skip = frame;
    }
    // The frame holding the start: the decoder restarts on its header. Trimmed samples at
    // the file's start count before frame 0 of what is delivered.
    const int64_t raw = start + leadingTrim_;
    int64_t index = samplesPerFrame_ > 0 ? raw / samplesPerFrame_ : 0;
    // The decoder's synthesis filter cycles through 16 buffer positions, one per 32 samples,
    // and rounds differently in each: a restart on a frame where a straight decode stands at
    // the first position makes the same samples, to the bit.
    if (samplesPerFrame_ >= 32)
        index -= index % (16 / std::gcd(int64_t(16), int64_t(samplesPerFrame_ / 32)));
    if (start == 0 || index == 0 || frameOffsets_.empty()) {
        // From the first frame the decoder sees the Info frame and trims as in a full decode.
        byteStream_->seek(file_->getStoredDataOffset(), kSeekFromStart);
        start = 0;
        skip = frame;
    } else {
        const size_t k = std::min(size_t(index), frameOffsets_.size() - 1);
        byteStream_->seek(frameOffsets_[k], kSeekFromStart);
        start = int64_t(k) * samplesPerFrame_ - leadingTrim_;
        skip = frame - start;
    }
    reader_->flush();
    position_ = start;
    const int64_t bytesPerFrame = file_->getStoredBytesPerFrame();
    if (skip > 0 && bytesPerFrame > 0) {
        // The decoder may answer a part of what is asked: the skip reads to its end.
        std::vector<uint8_t> scratch(size_t(std::min<int64_t>(skip, kPreRollFrames) * bytesPerFrame));
        while (skip > 0) {
            const int64_t bytes = std::min<int64_t>(skip * bytesPerFrame, int64_t(scratch.size()));
            const int64_t got = reader_->read(scratch.data(), bytes);
            if (got < bytesPerFrame)
                break;
            position_ += got / bytesPerFrame;
            skip -= got / bytesPerFrame;
        }
    }
    return position_;
}

void registerMP3FileHandlerClasses()
{
    registerClass<MP3FileHandler>(AudioFileHandler::classRecord(), &createMP3FileHandler);
    static FInitializer hook(&MP3FileHandler::startUp, "MP3FileHandler");
}

} // namespace lumetra
