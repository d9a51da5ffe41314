#pragma once
// The score's tool commands of "Score Functions" that spell the selected notes' accidentals:
// double flat, flat, off, automatic, sharp and double sharp. Each is a command a key (and the
// icon bar) can run; the score frame runs the one an action names.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class GAction;
class ScNoteAttrib;
class ScoreFrame;
class UBitmap;

class ScToolCommand : public CmObject {
    LUMETRA_DECLARE_CLASS(ScToolCommand, CmObject)
public:
    static constexpr const char* kCategory = "Score Functions";

    ScToolCommand() = default;
    // The command manager gets the command (with the text as its display name) when it has
    // none of that name yet.
    ScToolCommand(const char* name, const char* text, const char* bitmapName);
    CmObject* clone() const override { return new ScToolCommand(*this); }

    virtual const char* getCategory() const { return kCategory; }
    // The action names this command: the same category and name.
    bool matches(const GAction& action) const;

    const CmStr& getName() const { return name_; }
    const CmStr& getText() const { return text_; }
    const CmStr& getBitmapName() const { return bitmapName_; }
    // The button's picture in the current skin; none when the skin has no such bitmap.
    UBitmap* findBitmap() const;

private:
    CmStr name_;
    CmStr text_;
    CmStr bitmapName_;
};

// A switch of a flag: set it to the other state, clear it, or leave it.
enum class FlagSwitch : int16_t { Leave = -1, Clear = 0, Toggle = 1 };

class ScEnharmonicShiftCommand : public ScToolCommand {
    LUMETRA_DECLARE_CLASS(ScEnharmonicShiftCommand, ScToolCommand)
public:
    static constexpr const char* kSetAccidentals = "Set Accidentals";
    // The shift that leaves a note's own shift as it is.
    static constexpr int16_t kKeepShift = -1;

    ScEnharmonicShiftCommand() = default;
    // `first` switches the record's third accidental flag, `second` its first, `third` its
    // second.
    ScEnharmonicShiftCommand(const char* name, const char* text, const char* bitmapName, int16_t shift,
                             FlagSwitch first, FlagSwitch second, FlagSwitch third);
    CmObject* clone() const override { return new ScEnharmonicShiftCommand(*this); }

    // The shift and the three flags of a note's display record as this command sets them.
    void applyTo(ScNoteAttrib& record) const;

    int16_t shift = kKeepShift;
    FlagSwitch first = FlagSwitch::Leave;
    FlagSwitch second = FlagSwitch::Leave;
    FlagSwitch third = FlagSwitch::Leave;
};

class ScoreToolCommands {
public:
    static constexpr int32_t kCount = 6;

    // The six commands in their fixed order (made on first use after a shut-down).
    static int32_t count();
    static const ScEnharmonicShiftCommand* at(int32_t index);
    // The command the action names; none.
    static const ScEnharmonicShiftCommand* find(const GAction& action);

    // The selected notes of the frame's score take the command's shift and flags: each
    // changed note is a "Set Accidentals" change of one undo step, the chords of the bars
    // around them are measured again and redrawn. False when no note changed.
    static bool applyEnharmonicShift(const ScEnharmonicShiftCommand& entry, ScoreFrame& frame);
    // The frame's handling of an action no row of its table takes: the command it names is
    // applied (on perform) and the answer is 1; 0 for an action no command matches.
    static int32_t answerDefault(ScoreFrame& frame, const GAction& action, bool query);

    static bool startup();
    static void shutdown();
};

void registerScoreToolCommandClasses();

} // namespace lumetra
