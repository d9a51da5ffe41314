#pragma once
// The score window's font commands: the face, the size or the style of the selected texts
// (text events keep their own font; bar numbers, staff names and the like are drawn in one of
// the score's global fonts, which change for every score). With nothing selected the value
// becomes the default of new texts.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "model/commands/MCommand.h"
#include "score/data/ScTextAttrib.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class ScoreFrame;

// One change of font values; each field at kKeep leaves its value (the extra value is cleared).
struct FontChange {
    static constexpr int16_t kKeep = 32767;
    // The style bits a partial style change keeps.
    static constexpr int16_t kKeptStyleBits = 0x3F80;

    // The union of what changed on the view; its top stays kKeep while nothing did.
    URect area{kKeep, kKeep, kKeep, kKeep};
    int16_t fontId = kKeep;
    int16_t size = kKeep;
    int16_t style = kKeep;
    int16_t extra = kKeep;
    bool replaceStyle = true;

    bool anyChanged() const { return area.top != kKeep; }
    void addArea(const URect& r);
    // The values of a font description as the change leaves them.
    void applyTo(int16_t& font, int16_t& size, int16_t& style, int16_t& extra) const;
};

// The font new texts of the score window take.
struct ScoreTextDefaults {
    int16_t size = 10;
    int16_t style = 0;
    int16_t fontId = 0;
    static ScoreTextDefaults& global();
};

// A change of one of the score's global fonts (ScTextSet), undoable.
class ScWriteGlobalFontCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(ScWriteGlobalFontCommand, MCommand)
public:
    ScWriteGlobalFontCommand() = default;
    // The target's values now are what undo writes back.
    ScWriteGlobalFontCommand(const FontChange& change, ScFontDesc* target, MRoot* root);
    ScWriteGlobalFontCommand(const ScWriteGlobalFontCommand& other) = default;
    CmObject* clone() const override { return new ScWriteGlobalFontCommand(*this); }

    // The project root is what changed.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    // The change into the target (a font number becomes the font table's name, the flags
    // stay), announced to the text set's dependents.
    void execute() override;
    void undo() override;

    FontChange change;
    ScFontDesc* target = nullptr; // the global text set's entry
    ScFontDesc saved;
    MRoot* root = nullptr;
};

class ScoreFontCommands {
public:
    static constexpr const char* kSetFont = "Set Font";
    // Style bits toggled in a group clear the group's other bits.
    static constexpr int16_t kStyleGroups[3] = {0x1C00, 0x0300, int16_t(0xC000)};

    // The global font of an element kind; -1 for a kind drawn in no global font.
    static int16_t globalFontOfKind(int16_t kind);
    // The style after toggling bit `bit` (-1: no style at all).
    static int16_t toggledStyle(int16_t style, int16_t bit);

    // The change applied to the selected texts and global fonts of the frame's score, one
    // undo step; true when something took it.
    static bool applyChange(ScoreFrame& frame, FontChange& change);
    // Only the font; with nothing selected it becomes the default.
    static bool setFontFace(ScoreFrame& frame, int16_t fontId);
    static bool setFontSize(ScoreFrame& frame, int16_t size);
    // The default style with the bit toggled (see toggledStyle), set whole.
    static bool toggleFontStyle(ScoreFrame& frame, int16_t bit);
    // A whole description (the text settings).
    static bool applyFontDescription(ScoreFrame& frame, const ScFontDesc& description);
};

void registerScoreFontCommandClasses();

} // namespace lumetra
