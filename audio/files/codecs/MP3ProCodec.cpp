/*
 * Binds the exported functions of a dynamically loaded MP3 module into two tables of pointers and
 * wraps them as a decoder, a stream analyser and an encoder. The start-up hooks only raise flags;
 * the first lookup through entries() opens the module and fills the tables, and module calls then
 * go through dec() or enc(). Decoding pulls compressed bytes from the attached input until the
 * module yields PCM. Encoding needs configure, start, any number of writes, a write of 0 bytes to
 * drain, then finish. Module calls sit in try blocks, so an exception becomes a failure result or
 * is dropped during cleanup.
 */
#include "audio/files/codecs/MP3ProCodec.h"

#include "audio/files/streams/ALSampleRateConverter.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "platform/bundle/FDynamicLibrary.h"
#include "platform/codecs/include/mp3lib_abi.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

namespace lumetra {

namespace {

// The library and the addresses taken from it live together, since the addresses are only good
// while the module is mapped. A null slot means the entry is not bound, which is what the
// availability gates test.
struct Entries {
    std::unique_ptr<FDynamicLibrary> library;
    void* decoder[MP3ProLibrary::kDecoderEntries] = {};
    void* encoder[MP3ProLibrary::kEncoderEntries] = {};
};

// Gives the raw tables without triggering a load. The object is never deleted, so codec objects
// destroyed during static destruction can still find their close entry.
Entries& bound()
{
    static auto* made = new Entries();
    return *made;
}

// The start-up hooks ask for the module; it is opened when an entry is first wanted, so that
// a command that touches no MP3 never maps it (nor the libraries it links).
std::atomic<bool> gDecoderAsked{false};
std::atomic<bool> gEncoderAsked{false};
// Held while either group is loaded, so a thread that saw a raised flag waits for the binding to
// finish instead of using a half-filled table.
std::mutex gOpening;

// Gives the tables, loading first whatever was asked for. The loaders must reach the tables
// through bound() and not through here: this function holds a non-recursive mutex while it calls
// them.
Entries& entries()
{
    if (gDecoderAsked.load(std::memory_order_acquire) || gEncoderAsked.load(std::memory_order_acquire))
        [[unlikely]] {
        std::lock_guard<std::mutex> hold(gOpening);
        // Tested again under the lock, because another thread may have done the load in the
        // meantime. The flag drops only after the load, and its release store pairs with the
        // acquire above, so whoever reads false also sees the filled table.
        if (gDecoderAsked.load(std::memory_order_relaxed)) {
            MP3ProLibrary::loadDecoder();
            gDecoderAsked.store(false, std::memory_order_release);
        }
        // Has to follow the decoder step: loadEncoder() opens nothing itself and takes its symbols
        // from the library that loadDecoder() left behind.
        if (gEncoderAsked.load(std::memory_order_relaxed)) {
            MP3ProLibrary::loadEncoder();
            gEncoderAsked.store(false, std::memory_order_release);
        }
    }
    return bound();
}

// Runs as a start-up hook and only raises the flag, so start-up pays nothing for the module.
bool askForDecoder()
{
    gDecoderAsked.store(true, std::memory_order_release);
    return true;
}

bool askForEncoder()
{
    gEncoderAsked.store(true, std::memory_order_release);
    return true;
}

// The values index both kDecoderNames and Entries::decoder, so the order must match the name
// table: kDecReset is 7 and kDecoderNames[7] is "mp3decReset". A mismatch would call one function
// through another's signature.
enum DecoderEntry : int32_t {
    kDecOpen,
    kDecClose,
    kDecGetInputFree,
    kDecFill,
    kDecSetInputEof,
    kDecIsEof,
    kDecDecode,
    kDecReset,
    kInfoOpen,
    kInfoClose,
    kInfoInit,
    kInfoGetInfo,
    kDecGetStreamInfo
};

// Tied to kEncoderNames in the same way: kEncSetConfiguration is 7, the slot of
// "mp3PROencSetConfiguration".
enum EncoderEntry : int32_t {
    kEncOpen,
    kEncClose,
    kEncEncode,
    kEncGetFormatList,
    kEncSetOutputFormat,
    kEncGetOutputFormat,
    kEncGetCurrentConfiguration,
    kEncSetConfiguration,
    kEncGetVBRIndexTable,
    kEncGetLibraryVersion,
    kEncGetOptimumBufferFeed
};

// Casts a slot to the signature the caller names. Neither the type nor a null slot is checked, so
// callers pass one of the availability gates first or hold a handle that came from a bound entry.
template <class Fn>
Fn dec(DecoderEntry entry)
{
    return reinterpret_cast<Fn>(entries().decoder[entry]);
}

template <class Fn>
Fn enc(EncoderEntry entry)
{
    return reinterpret_cast<Fn>(entries().encoder[entry]);
}

bool allOf(void* const* pointers, std::initializer_list<int32_t> indices)
{
    return std::all_of(indices.begin(), indices.end(), [pointers](int32_t i) { return pointers[i] != nullptr; });
}

// Used by the class registry. Unlike MP3ProDecoder::create() it does not ask whether the module is
// there; open() makes that test later.
CmObject* createDecoderByName() { return new MP3ProDecoder(); }

} // namespace

// --- MP3ProLibrary
// ---------------------------------------------------------------------------

const char* const MP3ProLibrary::kDecoderNames[kDecoderEntries] = {
    "mp3decOpen",     "mp3decClose",       "mp3decGetInputFree", "mp3decFill",     "_mp3decSetInputEof",
    "mp3decIsEof",    "mp3decDecode",      "mp3decReset",        "mp3decInfoOpen", "mp3decInfoClose",
    "mp3decInfoInit", "mp3decInfoGetInfo", "mp3decGetStreamInfo"};

const char* const MP3ProLibrary::kEncoderNames[kEncoderEntries] = {"mp3PROencOpen",
                                                                   "mp3PROencClose",
                                                                   "mp3PROencEncode",
                                                                   "mp3PROencGetFormatList",
                                                                   "mp3PROencSetOutputFormat",
                                                                   "mp3PROencGetOutputFormat",
                                                                   "mp3PROencGetCurrentConfiguration",
                                                                   "mp3PROencSetConfiguration",
                                                                   "mp3PROencGetVBRIndexTable",
                                                                   "mp3PROencGetLibraryVersion",
                                                                   "mp3PROencGetOptimumBufferFeed"};

// Opens the module and binds the decoder group by position. The answer is true even without the
// module, so the result says nothing about availability; the gates do. It takes no lock itself, as
// entries() already holds it.
bool MP3ProLibrary::loadDecoder()
{
    // The qualified name is needed because the local variable hides the function of the same name
    // from its own declaration on.
    Entries& bound = lumetra::bound();
    auto library = std::make_unique<FDynamicLibrary>("mp3libwrapper");
    if (!library->isLoaded())
        return true; // MP3 through this module is simply not there
    for (int32_t i = 0; i < kDecoderEntries; ++i)
        bound.decoder[i] = library->getSymbol(kDecoderNames[i]);
    bound.library = std::move(library);
    return true;
}

// Binds the encoder group from the library already open. Without one the slots stay null and
// encoderAvailable() answers false.
bool MP3ProLibrary::loadEncoder()
{
    Entries& bound = lumetra::bound();
    if (!bound.library)
        return true;
    for (int32_t i = 0; i < kEncoderEntries; ++i)
        bound.encoder[i] = bound.library->getSymbol(kEncoderNames[i]);
    return true;
}

// Dropping the flags as well keeps the next lookup from loading again by itself; a hook or a
// direct call to a loader has to ask anew.
void MP3ProLibrary::reset()
{
    gDecoderAsked.store(false, std::memory_order_release);
    gEncoderAsked.store(false, std::memory_order_release);
    Entries& bound = lumetra::bound();
    std::fill(std::begin(bound.decoder), std::end(bound.decoder), nullptr);
    std::fill(std::begin(bound.encoder), std::end(bound.encoder), nullptr);
    // The library stays mapped: objects made before may still hold its code.
    bound.library.reset();
}

// The range is tested first, so an index outside the table neither reads past it nor causes the
// module to be opened.
bool MP3ProLibrary::hasDecoderEntry(int32_t index)
{
    return index >= 0 && index < kDecoderEntries && entries().decoder[index];
}

bool MP3ProLibrary::hasEncoderEntry(int32_t index)
{
    return index >= 0 && index < kEncoderEntries && entries().encoder[index];
}

// Demands all 13 slots, the analysis ones included: a module lacking only "mp3decGetStreamInfo"
// gives no decoder at all.
bool MP3ProLibrary::decoderAvailable()
{
    const Entries& bound = entries();
    return std::all_of(std::begin(bound.decoder), std::end(bound.decoder), [](void* p) { return p != nullptr; });
}

bool MP3ProLibrary::streamInfoAvailable()
{
    return allOf(entries().decoder,
                 {kDecGetStreamInfo, kDecOpen, kDecClose, kDecFill, kDecDecode, kInfoOpen, kInfoClose});
}

bool MP3ProLibrary::encoderAvailable()
{
    const Entries& bound = entries();
    return std::all_of(std::begin(bound.encoder), std::end(bound.encoder), [](void* p) { return p != nullptr; });
}

// --- MP3ProDecoder
// ---------------------------------------------------------------------------

MP3ProDecoder* MP3ProDecoder::create() { return MP3ProLibrary::decoderAvailable() ? new MP3ProDecoder() : nullptr; }

MP3ProDecoder::MP3ProDecoder() = default;

MP3ProDecoder::~MP3ProDecoder() { close(); }

// Closes whatever was open before, so one object can be opened on several inputs in turn. Success
// is judged by the handle; status_ is only kept for getLastStatus().
bool MP3ProDecoder::open(FStream* input)
{
    close();
    if (!MP3ProLibrary::decoderAvailable() || !input)
        return false;
    try {
        status_ = dec<mp3decOpenFn>(kDecOpen)(&handle_, 0, 0, 0, 0);
    } catch (...) {
        handle_ = nullptr;
    }
    if (!handle_)
        return false;
    // The module decoder already exists here, so a refused input has to release it again.
    if (!attach(input)) {
        close();
        return false;
    }
    input_.clear();
    // Reserving the full buffer lets read() resize input_ up to 8192 bytes without allocating.
    input_.reserve(kInputBufferBytes);
    inputEnded_ = false;
    decoded_ = 0;
    return true;
}

// Can be called repeatedly; the answer tells whether a module decoder was open. The handle is
// cleared even when the module throws, so it is never closed twice, and the input is let go in
// either case.
bool MP3ProDecoder::close()
{
    const bool wasOpen = handle_ != nullptr;
    if (handle_) {
        try {
            dec<mp3decCloseFn>(kDecClose)(handle_);
        } catch (...) {
        }
        handle_ = nullptr;
    }
    detach();
    return wasOpen;
}

// inputEnded_ must be cleared too, or a seek back after the end of the input would never read
// again. decoded_ restarts at 0, so tell() counts PCM bytes since the last open or flush, not from
// the start of the file.
void MP3ProDecoder::flush()
{
    if (handle_) {
        try {
            status_ = dec<mp3decResetFn>(kDecReset)(handle_);
        } catch (...) {
        }
    }
    input_.clear();
    inputEnded_ = false;
    decoded_ = 0;
}

// Each turn tops up the module's input, tests for the end and decodes straight into the caller's
// buffer. A turn without PCM is repeated, since the module may need more input before its first
// output. The answer may be shorter than count.
int64_t MP3ProDecoder::read(void* buffer, int64_t count)
{
    if (!handle_ || !target_ || !buffer || count <= 0)
        return 0;
    // The module takes a 32-bit size, so a larger request is cut to INT32_MAX and comes back as a
    // short read.
    const int32_t size = int32_t(std::min<int64_t>(count, INT32_MAX));
    try {
        for (;;) {
            if (!inputEnded_) {
                int32_t freeBytes = 0;
                dec<mp3decGetInputFreeFn>(kDecGetInputFree)(handle_, &freeBytes);
                // Asks for no more than the module has room for: with 3000 bytes free at most 3000
                // are read, with 20000 free the limit is 8192. With no room the turn goes straight
                // to decoding.
                const int32_t n = std::min(freeBytes, kInputBufferBytes);
                if (n > 0) {
                    input_.resize(size_t(n));
                    const int64_t got = target_->read(input_.data(), n);
                    if (got > 0) {
                        int32_t used = 0;
                        status_ = dec<mp3decFillFn>(kDecFill)(handle_, input_.data(), int32_t(got), &used);
                    } else {
                        // An input that gives 0 or a negative count is taken as ended. Telling the
                        // module lets it decode what it still holds; the input is not read again
                        // until a flush or a new open.
                        status_ = dec<mp3decSetInputEofFn>(kDecSetInputEof)(handle_);
                        inputEnded_ = true;
                    }
                }
            }
            if (dec<mp3decIsEofFn>(kDecIsEof)(handle_) != 0)
                return 0;
            int32_t produced = 0;
            status_ = dec<mp3decDecodeFn>(kDecDecode)(handle_, buffer, size, &produced, nullptr, nullptr);
            // A decoding error ends the data, as the other decoder's does.
            if (!mp3StatusOk(status_))
                return 0;
            decoded_ += produced;
            if (produced != 0)
                return produced;
            // Nothing more can come: the input is over and the module produced nothing.
            if (inputEnded_)
                return 0;
        }
    } catch (...) {
        return 0;
    }
}

// --- MP3ProStreamInfo
// ------------------------------------------------------------------------

std::unique_ptr<MP3ProStreamInfo> MP3ProStreamInfo::create()
{
    // streamInfoAvailable() does not cover the init and get-info entries that analyse() calls, so
    // they are tested separately.
    if (!MP3ProLibrary::streamInfoAvailable() || !MP3ProLibrary::hasDecoderEntry(kInfoInit) ||
        !MP3ProLibrary::hasDecoderEntry(kInfoGetInfo))
        return nullptr;
    auto info = std::make_unique<MP3ProStreamInfo>();
    return info->isUsable() ? std::move(info) : nullptr;
}

// Never fails outwardly: without the entry, or when the module refuses, handle_ stays null.
// isUsable() reports that, and create() then discards the object.
MP3ProStreamInfo::MP3ProStreamInfo()
{
    if (!MP3ProLibrary::hasDecoderEntry(kInfoOpen))
        return;
    try {
        const uint32_t status = dec<mp3decInfoOpenFn>(kInfoOpen)(&handle_, 0);
        if (!mp3StatusOk(status))
            handle_ = nullptr;
    } catch (...) {
        handle_ = nullptr;
    }
}

MP3ProStreamInfo::~MP3ProStreamInfo()
{
    if (handle_) {
        try {
            dec<mp3decInfoCloseFn>(kInfoClose)(handle_);
        } catch (...) {
        }
    }
}

// Works in two passes. The analysis handle reads the bytes into a record that info_ points to
// without copying, and bit rate, duration and the VBR words are read from there later. A temporary
// decoder is then fed the same bytes to learn rate, channels, layer and version.
bool MP3ProStreamInfo::analyse(const void* data, int32_t size, int64_t fileSize)
{
    if (!handle_ || !data || size <= 0 || !MP3ProLibrary::hasDecoderEntry(kInfoInit) ||
        !MP3ProLibrary::hasDecoderEntry(kInfoGetInfo))
        return false;
    try {
        const uint32_t status = dec<mp3decInfoInitFn>(kInfoInit)(handle_, data, size);
        info_ = dec<mp3decInfoGetInfoFn>(kInfoGetInfo)(handle_);
        fileSize_ = fileSize;
        // This call signals failure with 0, unlike the open calls, whose status goes through
        // mp3StatusOk().
        if (status == 0 || !info_)
            return false;
        void* decoder = nullptr;
        const uint32_t opened = dec<mp3decOpenFn>(kDecOpen)(&decoder, 0, 0, 0, 0);
        // Still a success, because info_ already serves bit rate and duration. Rate and channels
        // keep their former values, which on a first analysis are -1 and 0.
        if (!mp3StatusOk(opened) || !decoder)
            return true;
        int32_t used = 0;
        dec<mp3decFillFn>(kDecFill)(decoder, data, size, &used);
        // The PCM is thrown away; one decode call is made so that the decoder has worked on the
        // data before its stream record is requested.
        std::vector<uint8_t> pcm(8192);
        int32_t produced = 0;
        dec<mp3decDecodeFn>(kDecDecode)(decoder, pcm.data(), int32_t(pcm.size()), &produced, nullptr, nullptr);
        if (const int32_t* stream = dec<mp3decGetStreamInfoFn>(kDecGetStreamInfo)(decoder)) {
            sampleRate_ = stream[kMp3StreamRate];
            channels_ = stream[kMp3StreamChannels];
            plain_ = stream[kMp3StreamPro] == 0;
            layer_ = stream[kMp3StreamLayer];
            // The record holds the version less one, so a stored 0 becomes version 1.
            version_ = stream[kMp3StreamVersionMinusOne] + 1;
        } else {
            // Without a stream record, rate and channels come from the analysis record, and the
            // stream is taken as version 1, layer 3 and not plain.
            sampleRate_ = info_[kMp3InfoRate];
            channels_ = info_[kMp3InfoChannels];
            plain_ = false;
            layer_ = 3;
            version_ = 1;
        }
        dec<mp3decCloseFn>(kDecClose)(decoder);
        return true;
    } catch (...) {
        // With info_ null, word() answers 0, so bit rate and duration read as 0 rather than
        // through a stale pointer.
        info_ = nullptr;
        return false;
    }
}

// Scales linearly over the whole file: 25 percent of 4000000 bytes gives 1000000. The percentage
// is not clamped, so the caller keeps it within 0 to 100.
int64_t MP3ProStreamInfo::getByteOffsetForPercent(float percent) const
{
    return int64_t(float(fileSize_) * percent / 100.0f);
}

// Assumes bytes are spread evenly over time: in a file of 3200000 bytes lasting 200000 ms, 50000
// ms lands at byte 800000. A duration of 0, also the answer before any analysis, gives 0 instead
// of a division by zero.
int64_t MP3ProStreamInfo::getByteOffsetForTime(int32_t ms) const
{
    const int32_t duration = getDurationMs();
    return duration == 0 ? 0 : int64_t(float(fileSize_) * float(ms) / float(duration));
}

// --- MP3EncoderAttribute
// ---------------------------------------------------------------------

bool MP3EncoderAttribute::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->readInt16(word0) || !stream->readInt16(word6) || !stream->readInt32(bitRate) ||
        !stream->readFloat(unused) || !stream->readInt32(flags))
        return false;
    return archive.getClassVersion() <= 0 || stream->readInt8(unusedByte);
}

// Always writes the trailing byte, which agrees with the class version 1 given at registration. A
// change of layout needs a higher version and a matching branch in read().
bool MP3EncoderAttribute::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(word0) && stream->writeInt16(word6) && stream->writeInt32(bitRate) &&
           stream->writeFloat(unused) && stream->writeInt32(flags) && stream->writeInt8(unusedByte);
}

// --- MP3ProEncoder
// ---------------------------------------------------------------------------

const int32_t MP3ProEncoder::kStereoTable[3][16] = {
    {20, 24, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {20, 24, 32, 40, 48, 56, 64, 80, 96, 0, 0, 0, 0, 0, 0, 0},
    {20, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
// Rows follow kTableRates, 11025, 22050 and 44100 Hz, here and in the stereo table. Zeros fill up
// the shorter rows.
const int32_t MP3ProEncoder::kMonoTable[3][14] = {{8, 16, 18, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                  {8, 16, 18, 20, 24, 32, 40, 48, 56, 0, 0, 0, 0, 0},
                                                  {8, 16, 18, 20, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128}};

MP3ProEncoder* MP3ProEncoder::create() { return MP3ProLibrary::encoderAvailable() ? new MP3ProEncoder() : nullptr; }

MP3ProEncoder::MP3ProEncoder() = default;

MP3ProEncoder::~MP3ProEncoder() { closeModuleEncoder(); }

// Leaves the converter and the attached output alone, so error paths in configure() and the
// destructor can call it at any time, with or without a handle.
void MP3ProEncoder::closeModuleEncoder()
{
    if (handle_) {
        try {
            enc<mp3PROencCloseFn>(kEncClose)(handle_);
        } catch (...) {
        }
        handle_ = nullptr;
    }
}

// A rate outside kTableRates is never supported. Mono also accepts the last two stereo columns, so
// 44100 Hz mono allows 256 and 320 kbit/s besides its own row, but not 160.
bool MP3ProEncoder::isSupported(int32_t rate, int32_t kbps, int32_t channels)
{
    for (int32_t row = 0; row < 3; ++row) {
        if (kTableRates[row] != rate)
            continue;
        const int32_t* stereo = kStereoTable[row];
        if (channels == 2)
            return std::find(stereo, stereo + 16, kbps) != stereo + 16;
        const int32_t* mono = kMonoTable[row];
        return std::find(mono, mono + 14, kbps) != mono + 14 || stereo[14] == kbps || stereo[15] == kbps;
    }
    return false;
}

// Opens a temporary encoder just to ask for its list and closes it on every path. The list
// arguments equal those configure() uses for a chosen format, which is what keeps a position here
// valid as MP3ProFormatListAttribute::index.
std::vector<MP3ProEncoder::Format> MP3ProEncoder::listFormats(int32_t rate, int32_t channels, bool pro)
{
    std::vector<Format> formats;
    if (!MP3ProLibrary::encoderAvailable())
        return formats;
    void* probe = nullptr;
    try {
        probe = enc<mp3PROencOpenFn>(kEncOpen)(rate, channels, 1);
        const int32_t* list = probe ? enc<mp3PROencGetFormatListFn>(kEncGetFormatList)(
                                          probe, 0, channels == 2 ? 2 : 1, pro ? 1 : 2, 0, 0, 1, 1)
                                    : nullptr;
        // Word 0 of the list is the number of entries, and records of kMp3FormatWords words
        // follow. A null list counts as empty.
        for (int32_t i = 0, count = list ? list[0] : 0; i < count; ++i) {
            const int32_t* entry = list + 1 + i * kMp3FormatWords;
            formats.push_back({entry[0], entry[1], entry[3]});
        }
    } catch (...) {
        formats.clear();
    }
    if (probe) {
        try {
            enc<mp3PROencCloseFn>(kEncClose)(probe);
        } catch (...) {
        }
    }
    return formats;
}

bool MP3ProEncoder::configure(AudioFile& file)
{
    return configure(file, file.getObjectAttribute(MP3EncoderAttribute::kName));
}

// Checks the source, opens a module encoder, picks an output format and then writes the settings
// into the module's configuration. Once the encoder is open, each failure closes it, so
// isConfigured() does not report a half-configured one. The attribute is only read during the
// call, which is why defaults on the stack will do.
bool MP3ProEncoder::configure(AudioStream& stream, CmObject* attribute)
{
    if (!attribute) {
        MP3EncoderAttribute defaults;
        return configure(stream, &defaults);
    }
    auto* settings = dynamic_cast<MP3EncoderAttribute*>(attribute);
    if (!settings || !MP3ProLibrary::encoderAvailable())
        return false;
    if (stream.getBitsPerSample() != 16 || stream.getSampleType() != kSampleSigned)
        return false;
    sampleRate_ = float(stream.getSampleRate());
    bits_ = 16;
    sampleType_ = kSampleSigned;
    channels_ = int16_t(stream.getNumChannels());
    bytesPerFrame_ = stream.getBytesPerFrame();
    bigEndian_ = stream.isBigEndian() != 0;
    // Frames must be packed, 2 bytes for mono and 4 for stereo, because the byte swap, the
    // converter and the encoder walk the samples without gaps.
    if (channels_ < 1 || channels_ > 2 || bytesPerFrame_ != 2 * channels_ || sampleRate_ < 1.0f)
        return false;
    // A converter from an earlier configuration has to go too, or write() would go on resampling
    // for a source that no longer needs it.
    closeModuleEncoder();
    converter_.reset();
    const int32_t rate = int32_t(sampleRate_);
    const int32_t channelMode = channels_ == 2 ? 2 : 1;
    const int32_t proMode = settings->has(MP3EncoderAttribute::kPro) ? 1 : 2;
    const bool variable = settings->has(MP3EncoderAttribute::kVariableBitrate);
    const int32_t allRates = settings->has(MP3EncoderAttribute::kAllRates) ? 1 : 0;
    try {
        AudioFile* file = stream.asAudioFile();
        auto* chosen =
            file ? dynamic_cast<MP3ProFormatListAttribute*>(file->getObjectAttribute(MP3ProFormatListAttribute::kName))
                 : nullptr;
        const int32_t* entry = nullptr;
        int32_t variableFormat[kMp3FormatWords] = {};
        // A format picked from the list decides rate and bit rate by itself: the source rate is
        // kept, no converter is made and settings->bitRate is not consulted.
        if (chosen) {
            encodingRate_ = rate;
            handle_ = enc<mp3PROencOpenFn>(kEncOpen)(rate, channels_, 0);
            if (!handle_)
                return false;
            const int32_t* list =
                enc<mp3PROencGetFormatListFn>(kEncGetFormatList)(handle_, 0, channelMode, proMode, 0, 0, 1, 1);
            // An index the list does not hold fails rather than reading past it.
            if (!list || chosen->index < 0 || chosen->index >= list[0]) {
                closeModuleEncoder();
                return false;
            }
            entry = list + 1 + chosen->index * kMp3FormatWords;
        } else {
            const int32_t kbps = settings->bitRate / 1000;
            encodingRate_ = rate;
            // 48000 Hz has no row and is converted; 22050 Hz stereo at 192 kbit/s is converted
            // too, as its row ends at 96. 44100 Hz is never converted, whatever the bit rate. A
            // VBR quality such as 4 divides down to 0 kbit/s, which matches the zero padding, so
            // 11025 and 22050 Hz then stay as they are.
            if (!isSupported(rate, kbps, channels_) && rate != 44100) {
                converter_ = std::make_unique<ALSampleRateConverter>(channels_, double(rate), 44100.0, 1);
                converter_->updateRatio();
                encodingRate_ = 44100;
            }
            handle_ = enc<mp3PROencOpenFn>(kEncOpen)(encodingRate_, channels_, 0);
            if (!handle_)
                return false;
            if (!variable) {
                const int32_t* list = enc<mp3PROencGetFormatListFn>(kEncGetFormatList)(
                    handle_, 0, channelMode, proMode, settings->bitRate, 0, allRates, 0);
                const int32_t count = list ? list[0] : 0;
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t* candidate = list + 1 + i * kMp3FormatWords;
                    if (candidate[3] != settings->bitRate)
                        continue;
                    // Among entries of the exact bit rate, one at the encoding rate wins at once;
                    // otherwise the highest rate is kept. If 44100 is wanted and only 16000 and
                    // 22050 are listed, 22050 is taken. No entry at that bit rate makes
                    // configure() fail.
                    if (candidate[0] == encodingRate_) {
                        entry = candidate;
                        break;
                    }
                    if (!entry || candidate[0] > entry[0])
                        entry = candidate;
                }
                if (!entry) {
                    closeModuleEncoder();
                    return false;
                }
            } else {
                enc<mp3PROencGetFormatListFn>(kEncGetFormatList)(handle_, 0, channelMode, proMode, 0, settings->bitRate,
                                                                 allRates, 0);
                // A variable-rate format is built by hand: word 3, the constant bit rate, is 0 and
                // word 4 carries the quality. In pro mode the rate is halved, so 44100 becomes
                // 22050.
                variableFormat[0] = proMode == 1 ? encodingRate_ / 2 : encodingRate_;
                variableFormat[1] = channels_;
                variableFormat[3] = 0;
                variableFormat[4] = settings->bitRate;
                entry = variableFormat;
            }
        }
        bool taken = false;
        try {
            // Has its own try block because an exception here is shown to the user, with the
            // source's rate before conversion. A plain refusal fails silently.
            taken = enc<mp3PROencSetOutputFormatFn>(kEncSetOutputFormat)(handle_, entry) != 0;
        } catch (...) {
            char source[96];
            std::snprintf(source, sizeof source, tr("source: %i Hz, %i channels\n\n"), rate, int(channels_));
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::note;
            request.message = std::string(tr("mp3PRO Encoder: Exception in mp3EncSetOutputFormat\n\n")) + source;
            request.buttons.emplace_back(tr("OK"));
            dialogs::alertBackend().run(request);
            closeModuleEncoder();
            return false;
        }
        if (!taken) {
            closeModuleEncoder();
            return false;
        }
        // The module's record is edited in place and handed back, so words not set below keep the
        // module's current values.
        int32_t* config = enc<mp3PROencGetCurrentConfigurationFn>(kEncGetCurrentConfiguration)(handle_);
        if (!config) {
            closeModuleEncoder();
            return false;
        }
        // Turns a flag mask into 0 or 1: kJointStereo is 32 in the flags but is stored as 1.
        const auto bit = [settings](int32_t flag) { return settings->has(flag) ? 1 : 0; };
        config[kMp3ConfigQuality] = settings->word0;
        config[kMp3ConfigLowpassHz] = settings->word6;
        config[kMp3ConfigReservoir] = bit(MP3EncoderAttribute::kReservoir);
        config[kMp3ConfigOriginal] = bit(MP3EncoderAttribute::kOriginal);
        config[kMp3ConfigReserved] = 0;
        config[kMp3ConfigLowpass] = bit(MP3EncoderAttribute::kLowpass);
        config[kMp3ConfigJointStereo] = bit(MP3EncoderAttribute::kJointStereo);
        config[kMp3ConfigInfoTag] = bit(MP3EncoderAttribute::kInfoTag);
        config[kMp3ConfigShortBlocks] = bit(MP3EncoderAttribute::kShortBlocks);
        if (enc<mp3PROencSetConfigurationFn>(kEncSetConfiguration)(handle_, config) == 0) {
            closeModuleEncoder();
            return false;
        }
        return true;
    } catch (...) {
        closeModuleEncoder();
        return false;
    }
}

// Needs a successful configure() first. The output buffer is sized here, and encode() passes its
// size to the module, so writing must wait for this call.
bool MP3ProEncoder::start(FStream* output)
{
    if (!handle_ || !attach(output))
        return false;
    output_.assign(kOutputBufferBytes, 0);
    return true;
}

// Does not drain. The caller first writes 0 bytes to get the last frames out, and fetches the VBR
// index table before this call, since both need the handle.
bool MP3ProEncoder::finish()
{
    closeModuleEncoder();
    detach();
    return true;
}

// Feeds at most 2304 bytes per call, which is 576 stereo or 1152 mono frames, and advances by what
// the module took. When draining it passes no data and repeats until the module produces nothing
// more. An output that accepts fewer bytes than offered counts as a failure.
bool MP3ProEncoder::encode(const uint8_t* data, int64_t bytes, bool draining)
{
    int64_t remaining = bytes;
    try {
        while (remaining > 0 || draining) {
            const int32_t chunk = int32_t(std::min<int64_t>(remaining, kChunkBytes));
            int32_t consumed = 0;
            const int32_t produced = enc<mp3PROencEncodeFn>(kEncEncode)(handle_, data, chunk, &consumed, output_.data(),
                                                                        int32_t(output_.size()), nullptr, nullptr);
            if (produced < 0)
                return false;
            if (draining && produced == 0)
                break;
            if (produced > 0 && target_->write(output_.data(), produced) != produced)
                return false;
            // Keeps a count outside the chunk from moving data past the buffer or making remaining
            // grow.
            consumed = std::clamp(consumed, 0, chunk);
            // A module that neither takes nor gives anything would hold this loop forever.
            if (!draining && consumed == 0 && produced == 0)
                return false;
            remaining -= consumed;
            data += consumed;
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Only a count of exactly 0 drains. A partial frame at the end is left to the caller: 1003 bytes
// of stereo answer 1000. A count below one frame encodes nothing and answers 0, and so does a
// successful drain, so 0 alone does not prove a failure.
int64_t MP3ProEncoder::write(const void* buffer, int64_t count)
{
    if (!handle_ || !target_ || count < 0 || (count > 0 && !buffer))
        return 0;
    const bool draining = count == 0;
    const auto* data = static_cast<const uint8_t*>(buffer);
    int64_t bytes = count - count % bytesPerFrame_;
    // Done on a copy, because the caller's buffer is const, and before the converter, which reads
    // the samples as host-order int16_t. The bytes 12 34 become 34 12.
    if (bigEndian_ && bytes > 0) {
        swapped_.assign(data, data + bytes);
        for (size_t i = 0; i + 1 < swapped_.size(); i += 2)
            std::swap(swapped_[i], swapped_[i + 1]);
        data = swapped_.data();
    }
    // Converted data differs in length: 4800 stereo frames at 48000 Hz are 19200 bytes and come
    // out as about 4410 frames, or 17640 bytes, yet the answer is 19200.
    if (converter_) {
        const int64_t frames = bytes / bytesPerFrame_;
        const double source = converter_->getSourceRate(), targetRate = converter_->getTargetRate();
        int64_t converted = 0;
        const auto* samples = reinterpret_cast<const int16_t*>(data);
        // The converter's tail comes out of further calls once the data ends.
        do {
            const int64_t room = ALSampleRateConverter::maxOutputFrames(frames, source, targetRate, 1);
            conversion_.resize(size_t(room) * size_t(bytesPerFrame_));
            converted = converter_->process16(samples, reinterpret_cast<int16_t*>(conversion_.data()), frames,
                                              channels_, draining);
            if (converted > 0 && !encode(conversion_.data(), converted * bytesPerFrame_, false))
                return 0;
        } while (draining && converter_->hasPendingOutput() && converted > 0);
        // The encoder is drained only after the converter's tail has gone through it; the other
        // way round, the tail would arrive after the final frames.
        if (draining && !encode(nullptr, 0, true))
            return 0;
        // The caller's bytes were all taken: an answer in converted bytes would read as a short
        // write.
        return bytes;
    }
    if (!encode(data, bytes, draining))
        return 0;
    return bytes;
}

// Lends the module a buffer of the largest size and cuts it to the length reported. A length of 0
// or below leaves an empty table and still answers true. Without a handle the table is left
// untouched.
bool MP3ProEncoder::getVBRIndexTable(std::vector<uint8_t>& table)
{
    if (!handle_)
        return false;
    table.assign(kMaxIndexTableBytes, 0);
    try {
        const int32_t got =
            enc<mp3PROencGetVBRIndexTableFn>(kEncGetVBRIndexTable)(handle_, table.data(), kMaxIndexTableBytes);
        table.resize(size_t(std::clamp(got, 0, kMaxIndexTableBytes)));
    } catch (...) {
        table.clear();
        return false;
    }
    return true;
}

// Objects made by name skip the create() gates, so a decoder or encoder can exist without the
// module; open() and configure() then refuse. The hooks are function-local statics, so calling
// this again does not construct them twice.
void registerMP3ProCodecClasses()
{
    registerClass<MP3ProDecoder>(AudioDecoder::classRecord(), &createDecoderByName);
    registerClass<MP3ProEncoder>(AudioEncoder::classRecord(), &createDefaultInstance<MP3ProEncoder>);
    registerClass<MP3EncoderAttribute>(FShared::classRecord(), &createDefaultInstance<MP3EncoderAttribute>,
                                       MP3EncoderAttribute::kClassVersion);
    registerClass<MP3ProFormatListAttribute>(FShared::classRecord(), &createDefaultInstance<MP3ProFormatListAttribute>);
    static FInitializer decoderHook(&askForDecoder, "MP3ProDecoder");
    static FInitializer encoderHook(&askForEncoder, "MP3ProEncoder", "MP3ProDecoder");
}

} // namespace lumetra
