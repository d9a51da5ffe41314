/*
 * Reads and writes sound files whose format is kept as three text resources, while the data stream
 * holds nothing but audio. readHeader turns the sample size, rate and channel strings into the
 * file's format and derives its length from the stream's size. writeHeader creates the resource
 * file and updateHeader reopens it; both leave the strings to putFormat. While formatSuppressed_
 * is set neither writes them, until writeFormatResources clears it.
 */
#include "audio/files/formats/SDIIFileHandler.h"

#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FStream.h"
#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/resfork/ResourceFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

constexpr uint32_t kStringType = resfork::resourceType("STR ");
constexpr uint32_t kSdiiType = resfork::resourceType("Sd2f");
constexpr int16_t kSampleSizeId = 1000;
constexpr int16_t kSampleRateId = 1001;
constexpr int16_t kChannelsId = 1002;
constexpr int32_t kMaxChannels = 256;

FFileType& sdiiType()
{
    static auto* type = new FFileType("SoundDesigner II File", "Sd2f", "sd2", "sd2", nullptr, nullptr);
    return *type;
}

// The text of a length-prefixed string resource; false when missing or malformed.
bool stringResource(resfork::ResourceFile& resources, int16_t id, std::string& text)
{
    const resfork::Resource* resource = resources.get(kStringType, id);
    if (!resource || resource->data.empty() || size_t(resource->data[0]) + 1 > resource->data.size())
        return false;
    text.assign(reinterpret_cast<const char*>(resource->data.data() + 1), resource->data[0]);
    return true;
}

// A whole decimal number; false for anything else.
bool parseInt(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// The number "%f" wrote, whatever the user's locale.
bool parseRate(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr != text.data();
}

// Claims no path: the format is described in the resources, not in the audio data.
bool probeNothing(FPath*) { return false; }

AudioFileHandler* makeSDIIFileHandler(AudioFile* file) { return new SDIIFileHandler(file); }

CmObject* createSDIIFileHandler() { return new SDIIFileHandler(nullptr); }

} // namespace

const FFileType* SDIIFileHandler::getFileType(int32_t index) { return index == 0 ? &sdiiType() : nullptr; }

bool SDIIFileHandler::startUp()
{
    sdiiType().setDescription(UTranslator::instance().translate("SoundDesigner II File"));
    FFileType::registerType(sdiiType());
    return AudioFile::registerHandler(sdiiType(), &makeSDIIFileHandler, &probeNothing,
                                      AMetaHandler::kRegistered | AMetaHandler::kWritable);
}

std::string SDIIFileHandler::nativePath() const
{
    FPath* path = file_ ? file_->getPath() : nullptr;
    if (!path || !path->isA("FNPath"))
        return {};
    return static_cast<FNPath*>(path)->nativePath();
}

// A missing string leaves the file's own setting as it was, and the local default serves only the
// calculations here. A width or channel count that is present but unusable refuses the file,
// whereas an unreadable rate falls back to 44100.
bool SDIIFileHandler::readHeader()
{
    if (!file_ || !byteStream_)
        return false;
    AudioFile& file = *file_;
    int32_t bytesPerSample = 2, channels = 1;
    double rate = 44100.0;
    int32_t error = 0;
    const std::string native = nativePath();
    std::unique_ptr<resfork::ResourceFile> resources = resfork::ResourceFile::open(native.c_str(), false, &error);
    if (!resources)
        return false;
    std::string text;
    if (stringResource(*resources, kSampleSizeId, text)) {
        // A width of 0 would divide by zero; more than 4 bytes is no sample this reads.
        if (!parseInt(text, bytesPerSample) || bytesPerSample < 1 || bytesPerSample > 4)
            return false;
        // A width of 3 gives 24 bits. Four bytes are taken as floating point, smaller widths as
        // signed integers.
        file.setBitsPerSample(8 * bytesPerSample);
        file.setSampleType(bytesPerSample == 4 ? kSampleFloat : kSampleSigned);
    } else {
        bytesPerSample = 2;
    }
    if (stringResource(*resources, kSampleRateId, text)) {
        if (!parseRate(text, rate))
            rate = 44100.0;
        // Catches rates that did parse but cannot be used, such as 0 or a negative number.
        if (!std::isfinite(rate) || rate <= 0.0 || rate > kMaxSampleRate)
            return false;
        file.setSampleRate(rate);
    } else {
        rate = 44100.0;
    }
    if (stringResource(*resources, kChannelsId, text)) {
        if (!parseInt(text, channels) || channels < 1 || channels > kMaxChannels)
            return false;
        file.setNumChannels(channels);
    }
    // Closes the resource file first, because readRegionResource opens it again for itself.
    resources.reset();
    const int64_t size = streamSize(*byteStream_);
    // Whole frames only: 600000 bytes with 2 channels of 3 bytes make 100000 frames, and a partial
    // frame at the end is not counted.
    file.setStoredLength(size > 0 ? size / (int64_t(channels) * bytesPerSample) : 0);
    file.setDataOffset(0);
    byteStream_->seek(0, kSeekFromStart);
    // Comes after the sample rate is set, since the origin time is worked out by dividing by it.
    readRegionResource();
    return true;
}

bool SDIIFileHandler::putStringResource(resfork::ResourceFile& resources, uint32_t type, int16_t id,
                                        const char* name, const uint8_t* bytes, int32_t length)
{
    if (!bytes || length < 0)
        return false;
    // Removing the old entry first makes this a replacement, so repeated header updates do not
    // pile up resources with the same type and id.
    resources.remove(type, id);
    resfork::Resource resource;
    resource.type = type;
    resource.id = id;
    resource.name = name ? name : "";
    resource.data.assign(bytes, bytes + length);
    return resources.add(resource);
}

bool SDIIFileHandler::putFormat(resfork::ResourceFile& resources)
{
    char texts[3][64];
    // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2, and 24 bits give 3.
    std::snprintf(texts[0], sizeof texts[0], "%d", (file_->getStoredBitsPerSample() + 7) / 8);
    // "%f" of the C locale: the stored form never depends on the user's locale.
    const auto rate = double(file_->getStoredSampleRate());
    // to_chars writes no terminator, so one byte is held back for the zero set below. A rate of
    // 44100 becomes "44100.000000".
    const auto result = std::to_chars(texts[1], texts[1] + sizeof texts[1] - 1, rate, std::chars_format::fixed, 6);
    *result.ptr = 0;
    std::snprintf(texts[2], sizeof texts[2], "%d", int(file_->getStoredNumChannels()));
    const char* names[3] = {"sample-size", "sample-rate", "channels"};
    const int16_t ids[3] = {kSampleSizeId, kSampleRateId, kChannelsId};
    for (int i = 0; i < 3; ++i) {
        // One length byte and then the text, the form stringResource reads back: "2" is stored as
        // the byte 1 followed by the character 2. A text has at most 63 characters, so the length
        // fits its byte.
        uint8_t bytes[65];
        const auto length = uint8_t(std::strlen(texts[i]));
        bytes[0] = length;
        std::memcpy(bytes + 1, texts[i], length);
        // A resource that cannot be added is left out.
        putStringResource(resources, kStringType, ids[i], names[i], bytes, length + 1);
    }
    // Follows all three strings, and its result alone decides whether the format counts as
    // written.
    return resources.writeMap();
}

// The resource file has to be created before it can be opened for writing. With the format
// suppressed it is still created, only without the strings.
bool SDIIFileHandler::writeHeader()
{
    if (!file_)
        return false;
    const std::string native = nativePath();
    uint32_t type = kSdiiType, creator = 0;
    // A file the host keeps no Finder information for takes the format's own type.
    fsmeta::AppleDoubleForkStore::finderInfo(native.c_str(), type, creator);
    if (!resfork::ResourceFile::create(native.c_str(), type, creator))
        return false;
    std::unique_ptr<resfork::ResourceFile> resources = resfork::ResourceFile::open(native.c_str(), true);
    if (!resources)
        return false;
    file_->setDataOffset(0);
    return formatSuppressed_ || putFormat(*resources);
}

bool SDIIFileHandler::updateHeader(bool force)
{
    (void)force;
    if (!file_)
        return false;
    // Counts as success, and the resource file is not even opened.
    if (formatSuppressed_)
        return true;
    const std::string native = nativePath();
    std::unique_ptr<resfork::ResourceFile> resources = resfork::ResourceFile::open(native.c_str(), true);
    return resources && putFormat(*resources);
}

bool SDIIFileHandler::writeFormatResources()
{
    // Must be cleared before the call, or updateHeader would answer true without writing anything.
    formatSuppressed_ = false;
    return updateHeader(true);
}

void registerSDIIFileHandlerClasses()
{
    // The class record is registered on each call; the static hook below is constructed only once.
    registerClass<SDIIFileHandler>(AudioFileHandler::classRecord(), &createSDIIFileHandler);
    static FInitializer hook(&SDIIFileHandler::startUp, "SDIIFileHandler");
}

} // namespace lumetra
