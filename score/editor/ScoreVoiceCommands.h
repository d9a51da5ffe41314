#pragma once
// The score window's bulk note commands: "Move to Voice" (the selected notes of polyphonic
// staves into another voice) and "Flip Stems" (the selected chords' stems the other way).

#include <cstdint>

#include "model/commands/MCommand.h"
#include "score/model/ElVisitor.h"

namespace lumetra {

class El;
class PDrumMap;
class Score;
class ScoreFrame;
class Voice;

// The voice of one drum sound in a drum map, undoable: a drum staff's notes take their voice
// from their sound.
class ScDrumVoiceCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(ScDrumVoiceCommand, MCommand)
public:
    ScDrumVoiceCommand() = default;
    ScDrumVoiceCommand(PDrumMap* map, int32_t pitch, int8_t voice, MRoot* root);
    ScDrumVoiceCommand(const ScDrumVoiceCommand& other);
    ~ScDrumVoiceCommand() override;
    ScDrumVoiceCommand& operator=(const ScDrumVoiceCommand&) = delete;
    CmObject* clone() const override { return new ScDrumVoiceCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    // Changes nothing (and says so) when the sound has the voice already.
    void execute() override;
    void undo() override { execute(); }

private:
    PDrumMap* map_ = nullptr; // one reference
    int32_t pitch_ = 0;
    int8_t voice_ = 0; // the voice execute gives; the one it took afterwards
    MRoot* root_ = nullptr;
};

// The walk of "Flip Stems": each chord or grace chord with notes in the score's selection range
// that holds a selected note (not a later part of a split one) gets the other forced stem in
// each note, loses its explicit stem length and has its marks put back in their automatic
// place; the update record collects every staff and the chords' range.
class FlipStemsVisitor : public ElVisitor {
public:
    FlipStemsVisitor(ScoreFrame& frame, Score* score);
    bool visitChord(El* e) override { return flip(e); }
    bool visitGraceChord(El* e) override { return flip(e); }

    ScMask update;
    // Whether the frame's sink took a command.
    bool changed = false;

private:
    bool flip(El* chord);
    ScoreFrame& frame_;
};

class ScoreVoiceCommands {
public:
    static constexpr const char* kMoveToVoice = "Move to Voice";
    static constexpr const char* kFlipStems = "Flip Stems";
    static constexpr const char* kSetDefaultCoords = "Set Default Coords";
    // The note display record's forced stem directions.
    static constexpr int32_t kStemUpFlag = 6;
    static constexpr int32_t kStemDownFlag = 7;

    // Voice v (0 to 7) for the selected notes of every staff whose polyphonic settings are
    // on: each note not yet in it takes the voice's channel and loses its forced stem, one
    // undo step; on a drum staff while the window gives drums their voices by the map
    // (kDrumVoicesInMap), the drum sound of the first selected note takes the voice instead.
    // False when nothing changed (already there, or the voice has no channel).
    static bool moveToVoice(ScoreFrame& frame, int16_t voice);
    // Whether "n to voice" is enabled: a note is selected, the current staff is polyphonic
    // and defines the voice.
    static bool canMoveToVoice(ScoreFrame& frame, int16_t voice);
    // Every chord holding a selected note (not a later part of a split one) has its stem
    // forced the other way in each of its notes and its explicit stem length removed, one
    // undo step; the score is told to rebuild every staff in any case. True when a chord
    // changed.
    static bool flipStems(ScoreFrame& frame);
    // Whether anything is selected ("flip" is enabled).
    static bool anySelected(ScoreFrame& frame);
    // The marks attached to the notes of the chord go back to their automatic place ("Set
    // Default Coords"); false when none had a place of its own.
    static bool resetSymbolCoords(ScoreFrame& frame, El& chord);
    // The score rebuilds the record's staves once, when it is next idle ("updateDone").
    static void sendUpdateDone(Score& score, const ScMask& update);
    // The staff's number in the score's chain (its bit in an update record); -1 outside it.
    static int32_t staffNumber(const Score& score, const Voice* staff);
};

void registerScoreVoiceCommandClasses();

} // namespace lumetra
