#pragma once
// A staff's name at the left of a system. The builder puts one at the start of each staff
// whose track the layout names; its offsets from the name's place are its own.

#include "score/data/ScAttrib.h"
#include "score/model/El.h"
#include "score/symbols/ScGrafic.h"

#include <string>

namespace lumetra {

class SysName : public ScGrafic {
    LUMETRA_DECLARE_CLASS(SysName, ScGrafic)
public:
    // The display option that splits a name over a split staff (in page mode).
    static constexpr uint32_t kSplitNames = 64;
    // The display option that gives the first system's offsets to each page's first system.
    static constexpr uint32_t kPageFirstOffsets = 128;
    SysName() = default;
    SysName(const SysName& other) = default;
    CmObject* clone() const override { return new SysName(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElSysName; }
    int16_t getGraficKind() const override { return kElSysName; }
    uint16_t supports(int16_t code) override;
    bool isVisible() const override { return true; }
    // The name's place is the name's own (placeName): a layout changes nothing.
    bool prepareLayout(ScLayoutContext&) override { return true; }
    // Action 9 opens the window's in-place editor on the name (in its style, condensed); the
    // typed name renames the staff's track ("Rename"), which every line's copy shows. Every
    // other action answers 0.
    intptr_t handleAction(ScoreAction& action) override;
    int16_t getTextStyle() const { return kTextStyle; }
    ScoreCoord* getSymbolRecord() override { return &coord; }
    // The name's text box placed (mode above 0, placeName), or relative to the text's
    // baseline start; answers 2, or 0 for an empty name or without the drawing layer.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    // Moves the measured box to where the name is drawn. Above the staff's start by the
    // score's offsets (the first system's pair, in page mode the other pair on later
    // systems); in page mode with the split-names option beside the staves instead, its right
    // edge 6 units left of the braces and centred on the staff, or, over a split staff, on the
    // pair, widened for the parts beside part 1 and reaching from 3 spaces under the upper
    // staff's top to 3 above the lower staff's bottom line. Mode 2 always places one staff's.
    void placeName(ScRect& box, int16_t mode);
    void draw(const ScRect& bounds) override;
    // The name again at the start of the staff's next line.
    void continueOnSystem(const ScSystemContext& context) override;

    // The score text style the name is set in.
    static constexpr int16_t kTextStyle = 1;
    // The staff's name: its track's; empty without a staff or track.
    std::string getText();
    // Whether the name shown is the staff's short name: beside the staves, on a system after
    // the score's first, when the staff has one.
    bool showsShortName();
    // The name shown: the short name where showsShortName, else getText.
    std::string shownText();

    // Whether the name is drawn in parts: in page mode with the split-names option, on a
    // staff whose polyphonic mode is not single.
    bool splitsName();

    ScoreCoord coord;
};

// A staff name's parts: cut at "@" when it holds one, else at ","; part 1 before the first
// separator, part 2 up to the next one, part 3 the rest. Answers the separators used (0-2).
int splitStaffName(const std::string& name, std::string parts[3]);

class Score;
class Voice;

// Whether the score's layout shows the names of the staff's track (its bit of the layout's
// named staves: one bit a track, two staves a track); false without a layout.
bool layoutNamesStaff(const Score& score, const Voice& staff);

} // namespace lumetra
