#pragma once
// The C interface of the MPEG decoder module ("mpegdecoder.so", or "mpeg2decoder.so"),
// loaded by name at each decoder open. The module keeps one decoder state for the whole
// process, so no call takes a handle. Nothing may throw across these functions.
#include <cstdint>

extern "C" {

// Non-zero low byte when the decoder is ready.
using Mpeg2DecoderInitFn = int32_t (*)();
// Input bytes the decoder can take now.
using Mpeg2DecoderGetInputFreeFn = int32_t (*)();
// Hands input bytes over; the count taken.
using Mpeg2DecoderFillFn = int32_t (*)(const void* data, int32_t count);
// No more input will come.
using Mpeg2DecoderSetInputEofFn = void (*)();
// Up to size bytes of interleaved signed 16-bit big-endian PCM into buffer; produced holds
// the count. Negative on a decoding error.
using Mpeg2DecoderDecodeFn = int32_t (*)(void* buffer, int32_t size, int32_t* produced);
// Ends the decoder; Init may start it again.
using Mpeg2DecoderTerminateFn = void (*)();

} // extern "C"

// The C interface of the MP3 codec module ("mp3libwrapper.so"), loaded once at start-up.
// Decoder and analysis calls take a handle and answer a status word: its two highest bits
// 00 or 01 are success (kMp3Ok), 10 or 11 an error (kMp3Failed). Nothing may throw across
// these functions; the module catches everything.
extern "C" {

inline constexpr uint32_t kMp3Ok = 0;
inline constexpr uint32_t kMp3Failed = 0x80000000u;
inline constexpr bool mp3StatusOk(uint32_t status) { return (status >> 30) < 2; }

// Words of the stream record (mp3decGetStreamInfo), 16 in all.
enum Mp3StreamWord : int32_t {
    kMp3StreamLayer = 0,
    kMp3StreamVersionMinusOne = 1, // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    kMp3StreamChannels = 6,
    kMp3StreamRate = 7,
    kMp3StreamPro = 14, // 0: a plain MPEG stream (no extension coding)
    kMp3StreamWords = 16
};

// Words of the analysis record (mp3decInfoGetInfo), 16 in all, from the module's own parse
// of the first frame and of a Xing, Info or VBRI frame.
enum Mp3AnalysisWord : int32_t {
    kMp3InfoBitRate = 0, // bits per second: the header's, or the whole stream's mean
    kMp3InfoChannels = 1,
    kMp3InfoRate = 2,
    kMp3InfoDurationMs = 7, // from the frame count when given, else size x 8 / bit rate
    kMp3InfoVariable = 8,
    kMp3InfoHasFrames = 9, // the VBR frame gives the frame count
    kMp3InfoHasBytes = 10, // the VBR frame gives the byte count
    kMp3InfoWords = 16
};

// A format entry: {sample rate, channels, 0, bit rate in bits per second, 0}. A list is its
// entry count followed by the entries.
inline constexpr int32_t kMp3FormatWords = 5;

// The ten configuration words. Word 0 is the encoder's quality (0 best and slowest to 9);
// word 6 a low-pass frequency in Hz (0 the encoder's choice); word 3 is 0 and word 4 the
// module's. Each switch word is 0 or 1, and all switches on give the encoder's defaults:
//   word 1  bit reservoir            (off: no reservoir)
//   word 2  "original" header bit    (off: marked as a copy)
//   word 5  low-pass filter          (off: none)
//   word 7  joint stereo             (off: plain stereo)
//   word 8  the Info (or Xing) frame (off: none; with it decoders leave out the encoder's
//           delay and padding)
//   word 9  short blocks             (off: long blocks only)
enum Mp3ConfigWord : int32_t {
    kMp3ConfigQuality = 0,
    kMp3ConfigReservoir = 1,
    kMp3ConfigOriginal = 2,
    kMp3ConfigReserved = 3,
    kMp3ConfigLowpass = 5,
    kMp3ConfigLowpassHz = 6,
    kMp3ConfigJointStereo = 7,
    kMp3ConfigInfoTag = 8,
    kMp3ConfigShortBlocks = 9,
    kMp3ConfigWords = 10
};

using mp3decOpenFn = uint32_t (*)(void** handle, int32_t, int32_t, int32_t, int32_t);
using mp3decCloseFn = uint32_t (*)(void* handle);
using mp3decGetInputFreeFn = uint32_t (*)(void* handle, int32_t* freeBytes);
using mp3decFillFn = uint32_t (*)(void* handle, const void* data, int32_t count, int32_t* used);
// Exported and looked up as "_mp3decSetInputEof".
using mp3decSetInputEofFn = uint32_t (*)(void* handle);
// Non-zero once the end of input was given and everything has been decoded.
using mp3decIsEofFn = int32_t (*)(void* handle);
// Interleaved signed 16-bit big-endian PCM; produced holds the count.
using mp3decDecodeFn = uint32_t (*)(void* handle, void* buffer, int32_t size, int32_t* produced, void*, void*);
// Forgets all input and decoder state, as after open.
using mp3decResetFn = uint32_t (*)(void* handle);
using mp3decInfoOpenFn = uint32_t (*)(void** handle, int32_t);
using mp3decInfoCloseFn = uint32_t (*)(void* handle);
// Non-zero when the bytes begin (after an ID3v2 tag) with an MPEG audio frame.
using mp3decInfoInitFn = uint32_t (*)(void* handle, const void* data, int32_t size);
// The analysis record (kMp3InfoWords words), valid until the next init or close.
using mp3decInfoGetInfoFn = const int32_t* (*)(void* handle);
// The stream record (kMp3StreamWords words) once a frame was decoded, else none.
using mp3decGetStreamInfoFn = const int32_t* (*)(void* handle);

// Input samples are host-order signed 16-bit, or 32-bit float when isFloat.
using mp3PROencOpenFn = void* (*)(int32_t rate, int32_t channels, int32_t isFloat);
using mp3PROencCloseFn = int32_t (*)(void* handle);
// Takes whole frames of input (consumed) and puts at most capacity bytes of MPEG data out;
// answers those bytes, negative for an error. What does not fit comes out of the next calls,
// which then consume nothing. A call without input flushes the encoder; once all is out it
// answers 0.
using mp3PROencEncodeFn = int32_t (*)(void* handle, const void* input, int32_t bytes, int32_t* consumed,
                                      void* output, int32_t capacity, void*, void*);
// The formats for the open input: channel mode 1 mono or 2 stereo; pro mode 1 (extension
// coding, which the module does not have: empty) or 2; a bit rate above 0 keeps only its
// entries; the MPEG-1 rates and the input's own rate, with `allRates` every MPEG-2 and 2.5
// rate too, none above the input's rate; highest rate first, then highest bit rate. The
// list lives until the next call or close.
using mp3PROencGetFormatListFn = const int32_t* (*)(void* handle, int32_t, int32_t channelMode, int32_t proMode,
                                                    int32_t bitRate, int32_t vbrValue, int32_t allRates, int32_t);
// An entry of the list, or a variable-bit-rate record {rate, channels, -, 0, quality 0-9};
// non-zero when taken.
using mp3PROencSetOutputFormatFn = int32_t (*)(void* handle, const int32_t* format);
using mp3PROencGetOutputFormatFn = const int32_t* (*)(void* handle);
// The configuration record (kMp3ConfigWords words), to be changed and handed back.
using mp3PROencGetCurrentConfigurationFn = int32_t* (*)(void* handle);
// Non-zero when the encoder is ready to encode with it.
using mp3PROencSetConfigurationFn = int32_t (*)(void* handle, const int32_t* configuration);
// The index frame (Xing for a variable bit rate, Info for a constant one) into data: before
// the flush a frame of zeros of its final size, after it the frame itself; 0 when word 8 of
// the configuration is off. The encoder leaves that frame's place out of its output.
using mp3PROencGetVBRIndexTableFn = int32_t (*)(void* handle, void* data, int32_t capacity);
using mp3PROencGetLibraryVersionFn = const char* (*)();
using mp3PROencGetOptimumBufferFeedFn = int32_t (*)(void* handle);

} // extern "C"
