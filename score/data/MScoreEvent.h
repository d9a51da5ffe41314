#pragma once
// A score mark that stands at a time of its own in a MIDI part (a text, a chord symbol, a
// slur, a line, a layout marker): never played, its kind byte says what it is and the
// record in its 'ScAr' collection holds the mark's data.

#include "model/MEvent.h"
#include "model/commands/MCommand.h"

#include <cstdint>

namespace lumetra {

class MScoreEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MScoreEvent, MEvent)
public:
    // The kinds this program names; any other value names itself "Score Event".
    enum Kind : uint8_t {
        kGuitarSymbol = 0,
        kOctave = 1,
        kText = 3,
        kArpeggio = 4,
        kTuplet = 5,
        kLayout = 6,
        kArpeggio2 = 7,
        kLine = 8,
        kCountChange = 9,
        kSlur = 10,
        kQuantize = 13,
        kChordSymbol = 22,
        kCrescendo = 23,
        kGraphic = 24,
        kTrill = 25,
        kGrouping = 26,
        kKey = 33,
        kClef = 34,
        kEnding = 36,
        kBeamLine = 37,
        kTupletLine = 38,
        kRehearsal = 39,
        kGlobalText = 40,
        // A new event's kind: the character '0', which names no kind.
        kNoKind = '0',
    };
    // A change of a score event concerns the whole part.
    static constexpr double kRangeEnd = 2147483647.0;
    // Voices are shown 1 ... 8.
    static constexpr int32_t kVoiceCount = 8;

    MScoreEvent() = default;
    MScoreEvent(const MScoreEvent& other);
    CmObject* clone() const override { return new MScoreEvent(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    // The event's own form, then start f64, kind u8, voice u8.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    // A score event has no length.
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    bool getRange(double& start, double& end, bool deep) const override;
    bool isAudible() const override { return false; }
    bool isScoreOnly() const override { return true; }
    bool isPointEvent() const override { return true; }
    const char* getName() const override;

    uint8_t getKind() const { return kind_; }
    void setKind(uint8_t kind) { kind_ = kind; }
    uint8_t getVoice() const { return voice_; }
    bool setVoice(uint8_t voice)
    {
        voice_ = voice;
        return true;
    }
    // The untranslated name of a kind.
    static const char* kindName(int32_t kind);

private:
    double start_ = 0.0;
    uint8_t kind_ = kNoKind;
    uint8_t voice_ = 0;
};

// A score mark that spans a time: a line, a slur, an ending. Its length is kept narrowed to
// float32.
class MLineEvent : public MScoreEvent {
    LUMETRA_DECLARE_CLASS(MLineEvent, MScoreEvent)
public:
    MLineEvent() = default;
    MLineEvent(const MLineEvent& other) : MScoreEvent(other), length_(other.length_) {}
    CmObject* clone() const override { return new MLineEvent(*this); }

    // The score event's form, then the length as float32.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    void setLength(double length) override { length_ = float(length); }
    double getLength() const override { return length_; }
    bool isPointEvent() const override { return false; }

private:
    float length_ = 0.0f;
};

// Exchanges the event's voice with the command's (0-based), so that undo is the same run.
class MSetVoiceCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSetVoiceCommand, MCommand)
public:
    MSetVoiceCommand() = default;
    MSetVoiceCommand(MEvent* event, MDataNode* node, int16_t voice) : MEventCommand(event, node), voice_(voice) {}
    CmObject* clone() const override { return new MSetVoiceCommand(*this); }

    void execute() override;
    void undo() override { execute(); }
    int16_t getVoice() const { return voice_; }

private:
    int16_t voice_ = 0;
};

// Gives a MIDI event the command's channel (0-based) and keeps the one it had, so that undo
// is the same run.
class MSetChannelCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSetChannelCommand, MCommand)
public:
    MSetChannelCommand() = default;
    MSetChannelCommand(MEvent* event, MDataNode* node, int16_t channel) : MEventCommand(event, node), channel_(channel)
    {
    }
    CmObject* clone() const override { return new MSetChannelCommand(*this); }

    void execute() override;
    void undo() override { execute(); }
    int16_t getChannel() const { return channel_; }

private:
    int16_t channel_ = 0;
};

void registerScoreEventClasses();

} // namespace lumetra
