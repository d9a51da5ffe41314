/*
 * Keeps one meta event as a type byte, a number and a block of raw bytes, and gives editors a name
 * and a display kind derived from the type alone. The bytes are not interpreted here. Archives
 * store the block's length ahead of the block, and read checks that length against the stream
 * before it makes room.
 */
#include "midi/data/MSmfEvent.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MStoredBounds.h"

namespace lumetra {

namespace {

UTranslatedString gSequenceNumber{"SMF:Seq.Number"};
UTranslatedString gCopyright{"SMF:Copyright"};
UTranslatedString gTrackname{"SMF:Trackname"};
UTranslatedString gInstrument{"SMF:Instrument"};
UTranslatedString gLyric{"SMF:Lyric"};
UTranslatedString gMarker{"SMF:Marker"};
UTranslatedString gCuePoint{"SMF:Cue Point"};
UTranslatedString gMidiChannel{"SMF:MIDI Channel"};
UTranslatedString gKeySignature{"SMF:Key signature"};
UTranslatedString gSequencerSpecific{"SMF:Sequencer Specific"};
UTranslatedString gOther{"SMF Event"};

} // namespace

MSmfEvent::MSmfEvent(uint8_t type, const uint8_t* bytes, int32_t count, int32_t value) : type_(type), value_(value)
{
    if (bytes && count > 0)
        data_.assign(bytes, bytes + count);
}

MSmfEvent::MSmfEvent(const MSmfEvent& other)
    : MEvent(other), start_(other.start_), type_(other.type_), value_(other.value_), data_(other.data_)
{
    // The whole flags word, unlike other events' copies.
    setFlags(other.getFlags());
}

const char* MSmfEvent::getName() const
{
    // Types without a case, such as 0x01 or the default 0x2F, get the general name.
    switch (type_) {
    case 0x00:
        return gSequenceNumber.getText();
    case 0x02:
        return gCopyright.getText();
    case 0x03:
        return gTrackname.getText();
    case 0x04:
        return gInstrument.getText();
    case 0x05:
        return gLyric.getText();
    case 0x06:
        return gMarker.getText();
    case 0x07:
        return gCuePoint.getText();
    case 0x20:
        return gMidiChannel.getText();
    case 0x59:
        return gKeySignature.getText();
    case 0x7F:
        return gSequencerSpecific.getText();
    default:
        return gOther.getText();
    }
}

MSmfEvent::DataKind MSmfEvent::getDataKind() const
{
    if (type_ == 0x00)
        return kSequenceNumber;
    // The range starts at 0x02, so 0x01 counts as raw bytes. So does 0x59, although getName has a
    // name of its own for it.
    if (type_ >= 0x02 && type_ <= 0x07)
        return kText;
    if (type_ == 0x20)
        return kChannelNumber;
    return kRawBytes;
}

void MSmfEvent::setType(uint8_t type)
{
    // Setting the same type again must keep the data; only a real change makes the old bytes
    // meaningless.
    if (type == type_)
        return;
    type_ = type;
    data_.clear();
}

void MSmfEvent::setData(const uint8_t* bytes, int32_t count)
{
    if (bytes && count > 0)
        data_.assign(bytes, bytes + count);
}

void MSmfEvent::replaceData(const uint8_t* bytes, int32_t count)
{
    if (bytes && count > 0)
        data_.assign(bytes, bytes + count);
    else
        data_.clear();
}

bool MSmfEvent::write(FArchive& archive)
{
    if (!MEvent::write(archive))
        return false;
    FByteStream* stream = archive.getStream();
    // The length precedes the bytes so that read can size its block. Four bytes of data make 1 + 4
    // + 4 + 4 = 13 bytes behind the MEvent fields; an empty block ends after the value.
    return stream->writeUInt8(type_) && stream->writeInt32(int32_t(data_.size())) && stream->writeInt32(value_) &&
           (data_.empty() || stream->writeBytes(data_.data(), int64_t(data_.size()))) &&
           archive.getError() == kArchiveNoError;
}

bool MSmfEvent::read(FArchive& archive)
{
    if (!MEvent::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    int32_t length = 0;
    if (!stream->readUInt8(type_) || !stream->readInt32(length) || !stream->readInt32(value_) || length < 0)
        return false;
    // A damaged length must not allocate more than the stream can still deliver.
    const int64_t left = remainingBytes(stream);
    // A negative result means the remaining size is unknown, and the check is skipped. With 40
    // bytes left, a length of 1000 fails here, before data_ is touched.
    if (left >= 0 && length > left)
        return false;
    // Sizes the vector first, since readBytes fills it in place; a length of 0 just drops any
    // earlier data.
    data_.assign(size_t(length), 0);
    if (length > 0 && !stream->readBytes(data_.data(), length)) {
        data_.clear();
        return false;
    }
    return archive.getError() == kArchiveNoError;
}

void registerSmfEventClasses()
{
    registerClass<MSmfEvent>(MEvent::classRecord(), &createDefaultInstance<MSmfEvent>);
}

} // namespace lumetra
