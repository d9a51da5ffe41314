#pragma once
// Conversions between the engine's float sample blocks and the integer and float sample
// formats of files and hardware: 8-bit signed and unsigned, 16-bit, packed 24-bit and
// 32-bit integers and 32-bit floats, Msb (most significant byte first) or Lsb, mono or
// interleaved stereo. Every conversion from float applies a per-frame linear gain ramp,
// clips, reports the block's peak and can clear its sources.
//
// The operations are virtual so that an optional image can replace them; their order is
// the image's contract and must not change. Converters keep no state: any thread may use
// one, also several at once.

#include <cstdint>

namespace lumetra {

// The root of the interfaces that optional images implement.
class OptionalInterface {
public:
    virtual ~OptionalInterface() = default;
    virtual int32_t getInfo() { return 0; }
    virtual int32_t getExtraInfo() { return 0; }
};

// Parameter lists of the operation kinds. n is the frame count; s the headroom shift
// 0..31 of the 32-bit formats (the sample lies right-aligned, its top s bits repeat the
// sign); G the final gain, d the gain step per frame (frame k of n uses G - (n - k) d);
// peaks are in the format's full-scale units; `clear` zeroes the sources afterwards.
#define LUMETRA_READ_ARGS const uint8_t *source, float *destination, int32_t n, float gain
#define LUMETRA_READ32_ARGS LUMETRA_READ_ARGS, int32_t shift
#define LUMETRA_READST_ARGS \
    const uint8_t *source, float *left, float *right, int32_t n, float gainLeft, float gainRight
#define LUMETRA_READST32_ARGS LUMETRA_READST_ARGS, int32_t shift
#define LUMETRA_WRITE_ARGS \
    float *source, uint8_t *destination, int32_t n, float gain, float step, float peak, bool clear
#define LUMETRA_WRITE32_ARGS LUMETRA_WRITE_ARGS, int32_t shift
#define LUMETRA_MIX_ARGS                                                                              \
    float *left, float *right, uint8_t *destinationA, uint8_t *destinationB, int32_t n, \
        float gainLeft, float gainRight, float stepLeft, float stepRight, float peak, bool clear
#define LUMETRA_MIX32_ARGS LUMETRA_MIX_ARGS, int32_t shift
#define LUMETRA_MIXONE_ARGS                                                                         \
    float *left, float *right, uint8_t *destination, int32_t n, float gainLeft,       \
        float gainRight, float stepLeft, float stepRight, float peak, bool clear
#define LUMETRA_WRITEST_ARGS                                                                        \
    float *left, float *right, uint8_t *destination, int32_t n, float gainLeft,       \
        float gainRight, float stepLeft, float stepRight, float *peakLeft, float *peakRight, bool clear

#define LUMETRA_READ_RESULT void
#define LUMETRA_READ32_RESULT void
#define LUMETRA_READST_RESULT void
#define LUMETRA_READST32_RESULT void
#define LUMETRA_WRITE_RESULT float
#define LUMETRA_WRITE32_RESULT float
#define LUMETRA_MIX_RESULT float
#define LUMETRA_MIX32_RESULT float
#define LUMETRA_MIXONE_RESULT float
#define LUMETRA_WRITEST_RESULT void

// Every operation in slot order (after the destructor and the two queries): kind, name,
// format, whether results are clipped.
#define LUMETRA_CONVERTER_OPERATIONS(X)                  \
    X(READ, readS8, S8, true)                            \
    X(READST, readS8Stereo, S8, true)                    \
    X(READ, readU8, U8, true)                            \
    X(READST, readU8Stereo, U8, true)                    \
    X(READ, readS16Msb, S16Msb, true)                    \
    X(READST, readS16MsbStereo, S16Msb, true)            \
    X(READ, readS16Lsb, S16Lsb, true)                    \
    X(READST, readS16LsbStereo, S16Lsb, true)            \
    X(READ, readS24Msb, S24Msb, true)                    \
    X(READST, readS24MsbStereo, S24Msb, true)            \
    X(READ, readS24Lsb, S24Lsb, true)                    \
    X(READST, readS24LsbStereo, S24Lsb, true)            \
    X(READ32, readS32Msb, S32Msb, true)                  \
    X(READST32, readS32MsbStereo, S32Msb, true)          \
    X(READ32, readS32Lsb, S32Lsb, true)                  \
    X(READST32, readS32LsbStereo, S32Lsb, true)          \
    X(READ, readF32Msb, F32Msb, true)                    \
    X(READST, readF32MsbStereo, F32Msb, true)            \
    X(READ, readF32Lsb, F32Lsb, true)                    \
    X(READST, readF32LsbStereo, F32Lsb, true)            \
    X(WRITE, writeF32Msb, F32Msb, true)                  \
    X(WRITE, writeF32Lsb, F32Lsb, true)                  \
    X(MIX, mixF32Msb, F32Msb, true)                      \
    X(MIX, mixF32Lsb, F32Lsb, true)                      \
    X(WRITE, writeS8, S8, true)                          \
    X(MIX, mixS8, S8, true)                              \
    X(WRITE, writeU8, U8, true)                          \
    X(MIX, mixU8, U8, true)                              \
    X(WRITE, writeS16Msb, S16Msb, true)                  \
    X(WRITE, writeS16Lsb, S16Lsb, true)                  \
    X(MIX, mixS16Msb, S16Msb, true)                      \
    X(MIX, mixS16Lsb, S16Lsb, true)                      \
    X(WRITE, writeS24Msb, S24Msb, true)                  \
    X(WRITE, writeS24Lsb, S24Lsb, true)                  \
    X(MIX, mixS24Msb, S24Msb, true)                      \
    X(MIX, mixS24Lsb, S24Lsb, true)                      \
    X(WRITE32, writeS32Msb, S32Msb, true)                \
    X(WRITE32, writeS32Lsb, S32Lsb, true)                \
    X(MIX32, mixS32Msb, S32Msb, true)                    \
    X(MIX32, mixS32Lsb, S32Lsb, true)                    \
    X(WRITEST, writeS8Stereo, S8, true)                  \
    X(WRITEST, writeU8Stereo, U8, true)                  \
    X(WRITEST, writeS16MsbStereo, S16Msb, true)          \
    X(WRITEST, writeS16LsbStereo, S16Lsb, true)          \
    X(WRITEST, writeS24MsbStereo, S24Msb, true)          \
    X(WRITEST, writeS24LsbStereo, S24Lsb, true)          \
    X(WRITEST, writeF32MsbStereo, F32Msb, false)         \
    X(WRITEST, writeF32LsbStereo, F32Lsb, false)         \
    X(MIXONE, mixF32MsbToOne, F32Msb, false)             \
    X(MIXONE, mixF32LsbToOne, F32Lsb, false)             \
    X(WRITE, writeF32MsbUnclipped, F32Msb, false)        \
    X(WRITE, writeF32LsbUnclipped, F32Lsb, false)

class IntFloatConverter : public OptionalInterface {
public:
#define LUMETRA_DECLARE_PURE(kind, name, format, clip) \
    virtual LUMETRA_##kind##_RESULT name(LUMETRA_##kind##_ARGS) = 0;
    LUMETRA_CONVERTER_OPERATIONS(LUMETRA_DECLARE_PURE)
#undef LUMETRA_DECLARE_PURE
};

// The plain implementation that the application carries.
class ScalarIntFloatConverter : public IntFloatConverter {
public:
#define LUMETRA_DECLARE_OVERRIDE(kind, name, format, clip) \
    LUMETRA_##kind##_RESULT name(LUMETRA_##kind##_ARGS) override;
    LUMETRA_CONVERTER_OPERATIONS(LUMETRA_DECLARE_OVERRIDE)
#undef LUMETRA_DECLARE_OVERRIDE
};

// Number of operations after the destructor and the queries.
constexpr int32_t kIntFloatConverterOperations = 52;

} // namespace lumetra
