#include "midi/devicemanager/MidiMixmapValues.h"

#include <array>
#include <vector>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "midi/devicemanager/MidiMessage.h"

namespace lumetra {

namespace {

using Positions = std::array<int32_t, mixmapvalues::kValueBits>;

// Value bits 0 to 6 of each kind, by bit position in the message (0 is byte 0's top bit).
constexpr Positions kLxp1Mode0 = {20, 15, 14, 13, 12, 7, 6};
constexpr Positions kLxp1Mode1 = {15, 14, 13, 12, 7, 6, 5};
constexpr Positions kHighNibbles = {15, 14, 13, 12, 7, 6, 5};
constexpr Positions kLowNibbles = {14, 13, 12, 7, 6, 5, 4};
constexpr Positions kSevenBits = {14, 13, 12, 11, 10, 9, 7};
constexpr std::array<int32_t, mixmapvalues::kKinds> kBytesSpanned = {1, 1, 4, 4, 2, 2, 2, 2};

constexpr int32_t kFirstByte = 0;
constexpr int32_t kLxp1Raise = 4;
constexpr uint8_t kLxp1Mark = 0x08;
constexpr int32_t kSignedOffset = 64;

} // namespace

// ---- MidiLxp1MixmapValue

MidiLxp1MixmapValue::MidiLxp1MixmapValue(int32_t mode)
    : MidiGeneralValue((mode == 1 ? kLxp1Mode1 : kLxp1Mode0).data(), mixmapvalues::kValueBits, kMidiMainValue,
                       kMidiNoTag),
      mode_(mode == 1 ? 1 : 0)
{
}

bool MidiLxp1MixmapValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    if (mode_ != 1 || message.getLength() == 0)
        return MidiGeneralValue::readFrom(message, out);
    std::vector<uint8_t> bytes(message.getLength());
    for (uint32_t i = 0; i < message.getLength(); ++i)
        bytes[i] = message.getByte(i);
    bytes[kFirstByte] = uint8_t(bytes[kFirstByte] - kLxp1Raise);
    const MidiBuffer lowered(bytes.data(), uint32_t(bytes.size()));
    return MidiGeneralValue::readFrom(lowered, out);
}

bool MidiLxp1MixmapValue::writeTo(MidiMessage& message, int32_t value) const
{
    if (!MidiGeneralValue::writeTo(message, value))
        return false;
    const uint8_t first = message.getByte(kFirstByte);
    return message.setByte(kFirstByte, mode_ == 1 ? uint8_t(first + kLxp1Raise) : uint8_t(first | kLxp1Mark));
}

bool MidiLxp1MixmapValue::isCompatible(const MidiSimpleMessageValue& other) const
{
    const auto* same = dynamic_cast<const MidiLxp1MixmapValue*>(&other);
    return same && same->mode_ == mode_;
}

bool MidiLxp1MixmapValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(mode_) && MidiGeneralValue::write(archive);
}

bool MidiLxp1MixmapValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t mode = 0;
    if (!stream || !stream->readInt32(mode) || !MidiGeneralValue::read(archive))
        return false;
    mode_ = mode;
    return true;
}

// ---- MidiKorg14BitMixmapValue

MidiKorg14BitMixmapValue::MidiKorg14BitMixmapValue()
    : MidiGeneralValue(kSevenBits.data(), mixmapvalues::kValueBits, kMidiMainValue, kMidiNoTag)
{
}

bool MidiKorg14BitMixmapValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    int32_t raw = 0;
    if (!MidiGeneralValue::readFrom(message, raw))
        return false;
    // Bit 6 is the sign: -64 to 63, shown from 0.
    const int32_t low = raw & 0x7F;
    out = ((low & 0x40) ? low - 128 : low) + kSignedOffset;
    return true;
}

bool MidiKorg14BitMixmapValue::writeTo(MidiMessage& message, int32_t value) const
{
    // Outside 0 to 127 the difference would wrap to another value's bits.
    if (value < 0 || value > getMax())
        return false;
    // The general slot keeps the low seven bits of the difference: its two's complement.
    if (!MidiGeneralValue::writeTo(message, value - kSignedOffset))
        return false;
    return message.setByte(kFirstByte, (message.getByte(kFirstByte) & 1) ? 127 : 0);
}

bool MidiKorg14BitMixmapValue::isCompatible(const MidiSimpleMessageValue& other) const
{
    return dynamic_cast<const MidiKorg14BitMixmapValue*>(&other) != nullptr;
}

// ---- the value kinds

namespace mixmapvalues {

namespace {

// One reference per entry: the shared plain byte of kinds 0 and 1 holds two.
struct KindTable {
    std::array<MidiSimpleMessageValue*, kKinds> values{};
    KindTable()
    {
        auto* plain = new MidiSimpleValue(7, 7, kMidiMainValue, kMidiNoTag, 0, -1, -1, -1);
        plain->retain();
        values = {plain,
                  plain,
                  new MidiLxp1MixmapValue(0),
                  new MidiLxp1MixmapValue(1),
                  new MidiGeneralValue(kHighNibbles.data(), kValueBits, kMidiMainValue, kMidiNoTag),
                  new MidiGeneralValue(kLowNibbles.data(), kValueBits, kMidiMainValue, kMidiNoTag),
                  new MidiKorg14BitMixmapValue(),
                  new MidiGeneralValue(kSevenBits.data(), kValueBits, kMidiMainValue, kMidiNoTag)};
    }
    ~KindTable()
    {
        for (MidiSimpleMessageValue* value : values)
            value->release();
    }
    KindTable(const KindTable&) = delete;
    KindTable& operator=(const KindTable&) = delete;
};

KindTable& table()
{
    static KindTable kinds;
    return kinds;
}

} // namespace

MidiSimpleMessageValue* valueOfKind(int32_t kind) { return kind >= 0 && kind < kKinds ? table().values[size_t(kind)] : nullptr; }

int32_t bytesSpanned(int32_t kind) { return kind >= 0 && kind < kKinds ? kBytesSpanned[size_t(kind)] : 0; }

} // namespace mixmapvalues

void registerMidiMixmapValueClasses()
{
    registerClass<MidiLxp1MixmapValue>(MidiGeneralValue::classRecord(), &createDefaultInstance<MidiLxp1MixmapValue>);
    registerClass<MidiKorg14BitMixmapValue>(MidiGeneralValue::classRecord(),
                                            &createDefaultInstance<MidiKorg14BitMixmapValue>);
}

} // namespace lumetra
