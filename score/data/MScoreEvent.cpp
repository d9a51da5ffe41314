/*
 * Gives score events their names, range and stream form, and holds two commands that change an
 * event's voice or channel. Each class writes its base part first and its own fields after it, and
 * reads them back in the same order. The commands swap their value with the event's, so running
 * one again puts the earlier value back. They tell the node about the event after changing it, and
 * clear kChanged when there is nothing they can act on.
 */
#include "score/data/MScoreEvent.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "model/MDataNode.h"
#include "model/commands/MCommandSupport.h"

#include <cmath>
#include <ostream>

namespace lumetra {

MScoreEvent::MScoreEvent(const MScoreEvent& other)
    : MEvent(other), start_(other.start_), kind_(other.kind_), voice_(other.voice_)
{
}

std::ostream& MScoreEvent::printOn(std::ostream& out) const
{
    // The cast prints the voice as a number, since a stream writes a byte-sized integer as a
    // character.
    return out << "MScoreEvent " << kindName(kind_) << " start " << start_ << " voice " << int(voice_) << '\n';
}

const char* MScoreEvent::kindName(int32_t kind)
{
    // Several kinds share a name, so a name can't be turned back into its kind. The default
    // matters because read accepts any byte as a kind. The result is untranslated: getName
    // translates it, while printOn uses it as it is.
    switch (kind) {
    case kGuitarSymbol: return "GuitarSymbol";
    case kOctave: return "Octave Symbol";
    case kText: return "Text";
    case kArpeggio:
    case kArpeggio2: return "Arpeggio Symbol";
    case kTuplet: return "Tuplet";
    case kLayout: return "Layout Tool";
    case kLine:
    case kEnding:
    case kBeamLine:
    case kTupletLine: return "Line";
    case kCountChange: return "Count Change";
    case kSlur: return "Slur";
    case kQuantize: return "Quantize";
    case kChordSymbol: return "Chord Symbol";
    case kCrescendo: return "Crescendo";
    case kGraphic: return "Graphic/Accent";
    case kTrill: return "Trill";
    case kGrouping: return "Grouping";
    case kKey: return "Key";
    case kClef: return "Clef";
    default: return "Score Event";
    }
}

const char* MScoreEvent::getName() const { return tr(kindName(kind_)); }

bool MScoreEvent::getRange(double& start, double& end, bool) const
{
    // The range doesn't depend on start_: the event reports everything from 0 to kRangeEnd, and
    // the flag is ignored.
    start = 0.0;
    end = kRangeEnd;
    return true;
}

bool MScoreEvent::write(FArchive& archive)
{
    if (!MEvent::write(archive))
        return false;
    FByteStream* stream = archive.getStream();
    return stream->writeDouble(start_) && stream->writeUInt8(kind_) && stream->writeUInt8(voice_) &&
           archive.getError() == kArchiveNoError;
}

bool MScoreEvent::read(FArchive& archive)
{
    if (!MEvent::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    // Locals keep start_, kind_ and voice_ unchanged unless all three values arrive. A start that
    // is NaN or infinite is refused as if the read had failed.
    double start = 0.0;
    uint8_t kind = 0, voice = 0;
    if (!stream->readDouble(start) || !std::isfinite(start) || !stream->readUInt8(kind) || !stream->readUInt8(voice))
        return false;
    start_ = start;
    kind_ = kind;
    voice_ = voice;
    return archive.getError() == kArchiveNoError;
}

bool MLineEvent::write(FArchive& archive)
{
    // The length follows the base fields as a 4-byte float, so the base must be written first for
    // read to find it.
    return MScoreEvent::write(archive) && archive.getStream()->writeFloat(length_) &&
           archive.getError() == kArchiveNoError;
}

bool MLineEvent::read(FArchive& archive)
{
    float length = 0.0f;
    if (!MScoreEvent::read(archive) || !archive.getStream()->readFloat(length) || !std::isfinite(length))
        return false;
    length_ = length;
    return archive.getError() == kArchiveNoError;
}

void MSetVoiceCommand::execute()
{
    // The class check comes before the cast, as event_ may be null or another kind of event.
    // Without a score event no accessor is requested, so this early return has none to release.
    auto* event = event_ && event_->isA("MScoreEvent") ? static_cast<MScoreEvent*>(event_) : nullptr;
    MAccessor* accessor = event ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // With voice 2 on the event and 3 in the command, the event ends with 3 and the command with
    // 2; the next run swaps them back. The accessor is held until the node has been told of the
    // change.
    const uint8_t before = event->getVoice();
    event->setVoice(uint8_t(voice_));
    voice_ = before;
    node_->eventChanged(event, false);
    accessor->release();
}

void MSetChannelCommand::execute()
{
    auto* midi = event_ && event_->isA("MMidiEvent") ? static_cast<MMidiEvent*>(event_) : nullptr;
    if (!midi || !node_) {
        setFlag(kChanged, false);
        return;
    }
    // The same swap as for the voice, but without an accessor: the node itself is required
    // instead, and deferChanged follows the event's own notice.
    const uint8_t before = midi->getChannel();
    midi->setChannel(channel_);
    channel_ = before;
    node_->eventChanged(midi, false);
    node_->deferChanged(1);
}

void registerScoreEventClasses()
{
    // Each class is registered with its direct base's record, so MLineEvent names MScoreEvent and
    // not MEvent.
    registerClass<MScoreEvent>(MEvent::classRecord(), &createDefaultInstance<MScoreEvent>);
    registerClass<MLineEvent>(MScoreEvent::classRecord(), &createDefaultInstance<MLineEvent>);
    registerClass<MSetVoiceCommand>(MCommand::classRecord(), &createDefaultInstance<MSetVoiceCommand>);
    registerClass<MSetChannelCommand>(MCommand::classRecord(), &createDefaultInstance<MSetChannelCommand>);
}

} // namespace lumetra
