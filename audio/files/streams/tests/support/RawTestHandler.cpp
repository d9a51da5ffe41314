/*
 * Reads and writes the small test header and hands its format to the audio file, so that file
 * tests run without a real audio format. One class serves both registered types: the headerless
 * flag, fixed at construction, decides whether bytes are parsed and written or the format comes
 * from a static the test sets. Writing and updating share writeHeaderBytes, which takes the values
 * stored in the file.
 */
#include "RawTestHandler.h"

#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"

#include <bit>

namespace lumetra::testing {

bool RawTestHandler::readHeader()
{
    ++headerReads;
    RawTestFormat format = headerlessFormat;
    if (!headerless_) {
        uint8_t h[kHeaderSize];
        // A short read or a wrong tag refuses the file before any of its settings are touched.
        if (!byteStream_->readBytes(h, kHeaderSize) || h[0] != 'R' || h[1] != 'A' || h[2] != 'W' || h[3] != 'T')
            return false;
        // The four bytes are the bit pattern of a float, not an integer: 47 3B 80 00 becomes
        // 48000.0.
        format.rate = std::bit_cast<float>(uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7]);
        format.channels = int16_t(h[8] << 8 | h[9]);
        format.bits = int16_t(h[10] << 8 | h[11]);
        format.sampleType = int16_t(h[12] << 8 | h[13]);
    }
    file_->setSampleRate(format.rate);
    file_->setNumChannels(format.channels);
    file_->setBitsPerSample(format.bits);
    file_->setSampleType(format.sampleType);
    file_->setBigEndian(1);
    file_->setDataOffset(headerless_ ? 0 : kHeaderSize);
    return updateLength();
}

bool RawTestHandler::writeHeaderBytes()
{
    // Checked first, so a simulated failure hits the headerless type too and leaves the data
    // offset alone.
    if (failHeaderWrites)
        return false;
    file_->setDataOffset(headerless_ ? 0 : kHeaderSize);
    if (headerless_)
        return true;
    const uint32_t rate = std::bit_cast<uint32_t>(file_->getStoredSampleRate());
    const int16_t channels = file_->getStoredNumChannels();
    const int16_t bits = file_->getStoredBitsPerSample();
    const auto type = int16_t(file_->getStoredSampleType());
    const uint8_t h[kHeaderSize] = {'R',
                                    'A',
                                    'W',
                                    'T',
                                    uint8_t(rate >> 24),
                                    uint8_t(rate >> 16),
                                    uint8_t(rate >> 8),
                                    uint8_t(rate),
                                    uint8_t(channels >> 8),
                                    uint8_t(channels),
                                    uint8_t(bits >> 8),
                                    uint8_t(bits),
                                    uint8_t(type >> 8),
                                    uint8_t(type),
                                    0,
                                    0};
    return byteStream_->writeBytes(h, kHeaderSize);
}

bool RawTestHandler::writeHeader() { return writeHeaderBytes(); }

bool RawTestHandler::updateHeader(bool force)
{
    (void)force;
    if (!byteStream_)
        return false;
    ++headerUpdates;
    // The header sits at the start, so the position is saved and put back, even after a failed
    // write; otherwise the next sample write would land behind the header.
    const int64_t here = byteStream_->tell();
    byteStream_->seek(0, kSeekFromStart);
    const bool ok = writeHeaderBytes();
    byteStream_->seek(here, kSeekFromStart);
    return ok;
}

namespace {
// Registration takes a plain function pointer, so each type needs its own function to fix the
// headerless flag.
AudioFileHandler* makeHeadered(AudioFile* file) { return new RawTestHandler(file, false); }
AudioFileHandler* makeHeaderless(AudioFile* file) { return new RawTestHandler(file, true); }
} // namespace

void RawTestHandler::registerTypes()
{
    AMetaHandler::resetRegistryForTesting();
    AudioFile::registerHandler(FFileType("Raw Test File", "RAWT", "rawt"), &makeHeadered, nullptr,
                               AMetaHandler::kWritable);
    AudioFile::registerHandler(FFileType("Headerless Raw File", "RAWH", "rawh"), &makeHeaderless, nullptr,
                               AMetaHandler::kWritable);
}

} // namespace lumetra::testing
