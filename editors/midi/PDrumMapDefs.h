#pragma once
// The tables over a drum map's sounds, one row per display row: the drum editor's list
// (a click on the first column plays the sound, then pitch, instrument and quantize) and
// the full table with mute, I-note, O-note, channel and output. The listener hears "Play
// Note" with the row's "Pitch". A click on the instrument edits the sound's name in place,
// on the I-note or O-note that note, on the channel a menu of the channels; a drag from the play or pitch cell moves the row in the
// map's display order (the selection shows where it lands).

#include <cstdint>
#include <vector>

#include "devices/ui/PPortValue.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class PDrumMap;
class PDrumMapEntry;
class UColumnList;
class UValue;

class PDefaultDrumMapDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PDefaultDrumMapDef, UMatrixDef)
public:
    static constexpr const char* kPlayNote = "Play Note";
    static constexpr const char* kQuantizeChanged = "Quantize Changed";
    static constexpr int32_t kTextTop = 3;
    enum Column : int32_t { kPlay = 0, kPitch, kInstrument, kQuantize, kMute, kINote, kONote, kChannel, kOutput };
    // The owner tags of the cell editors' values: a column's own number.
    static constexpr int32_t kNameTag = kInstrument;

    PDefaultDrumMapDef() = default;
    // Retains the map and follows it; the listener is not retained.
    PDefaultDrumMapDef(PDrumMap* map, CmObject* listener);
    ~PDefaultDrumMapDef() override;

    PDrumMap* getDrumMap() const { return map_; }
    void setDrumMap(PDrumMap* map);
    void setView(UMatrixView* view) override;
    // The text of a cell of the row (empty for columns that draw none).
    virtual bool cellText(int32_t column, int32_t row, CmStr& text) const;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;
    void update(CmObject* sender, int32_t hint) override;
    // The quantize cell's Command-click gives the chosen preset to every sound.
    bool takesCommandClick(int32_t column, int32_t row) override;

    // The first four columns; the nine of the full table.
    static UColumnList* makeListColumns();
    static UColumnList* makeSetupColumns();

protected:
    void playRow(int32_t row);
    // The quantize presets' menu at the cell's lower left; the chosen preset goes to the
    // chosen rows' sounds, each row told to the listener ("Quantize Changed").
    bool chooseQuantize(const URect& cell, int32_t row);
    // Once the mouse leaves the click square, the row follows it until the release moves
    // it there; nothing for a click.
    void dragRow(int32_t row);
    // A text edit over the cell for the value (retained by the control), owned by us with
    // the tag, made the view's cell editor.
    void openEditor(const URect& cell, UValue* value, int32_t tag);
    // The pitch the view's current row shows; -1 without one.
    int32_t currentPitch() const;
    // The sound the row shows; none without a map or outside 0..127.
    const PDrumMapEntry* soundAt(int32_t row) const;
    // The change made to the sound of every row a menu choice goes to: with Command held
    // (read at the click) every row, else the selected rows and the clicked one. Answers
    // the rows changed.
    template <class Change>
    std::vector<int32_t> changeChosenRows(int32_t row, bool everyRow, Change&& change);
    static bool commandHeld();
    // The rows a menu choice goes to.
    std::vector<int32_t> chosenRows(int32_t row, bool everyRow) const;
    PDrumMap* map_ = nullptr;      // retained
    CmObject* listener_ = nullptr; // not retained
    CmStr rowText_;
};

class PDrumMapDef : public PDefaultDrumMapDef {
    LUMETRA_DECLARE_CLASS(PDrumMapDef, PDefaultDrumMapDef)
public:
    PDrumMapDef() = default;
    PDrumMapDef(PDrumMap* map, CmObject* listener) : PDefaultDrumMapDef(map, listener) {}
    bool cellText(int32_t column, int32_t row, CmStr& text) const override;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // The mute column toggles the sound's mute; the note columns edit their note. A click
    // while the map is soloed solos the clicked row instead.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    void update(CmObject* sender, int32_t hint) override;
    // The channel and output cells' Command-click gives the choice to every sound.
    bool takesCommandClick(int32_t column, int32_t row) override;

private:
    // The channel menu at the cell's lower left; a choice goes to the selected rows (the
    // clicked one among them), or with Command held to every sound.
    bool chooseChannel(const URect& cell, int32_t row);
    // The studio's ports at the cell's lower left, the sound's own checked; the chosen one
    // (none for "Default") routes the chosen rows' sounds.
    bool chooseOutput(const URect& cell, int32_t row);
};

// The port choice of the output column: "Default" where a port value shows "Not Connected".
class PDrumPortValue : public PPortValue {
    LUMETRA_DECLARE_CLASS(PDrumPortValue, PPortValue)
public:
    PDrumPortValue() = default;
    PDrumPortValue(PPort* port, const char* eventClass, int32_t filter) : PPortValue(port, eventClass, filter) {}
    void getString(CmStr& text) const override;
};

void registerDrumMapDefClasses();

} // namespace lumetra
