#pragma once
// The score window's symbol palettes: one floating panel with a button for each palette
// (dynamics, accents, slurs and ties, hairpins, lines, rehearsal marks, arpeggios, pedal marks,
// other marks and the user's custom palette) over the symbols of the chosen one. A click on a
// symbol picks it in the process-wide symbol registry through the symbol's value, whose owner
// the registry is; the score frames hear the pick and take the symbol tool, so the next click
// in the score inserts the symbol. "Toggle" puts the picked symbol into the custom palette or
// takes it out. The word list ("Words") shows the user's words: a click picks one, and the next
// click in the score inserts its text in its font; "Add Text" adds the text selected in the
// front score window, "Remove Text" takes the picked word out. The custom palette and the word
// list are kept in "Score Custom Palettes" with the settings.

#include "score/ui/ScorePanels.h"
#include "ui/controls/UTextButton.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class ScSymbol;
class ScWordPaletteEntry;
class UIntValue;

// The palettes, in the order of their buttons.
enum ScPalette : int16_t {
    kDynamicsPalette,
    kAccentsPalette,
    kSlursPalette,
    kHairpinsPalette,
    kLinesPalette,
    kRehearsalPalette,
    kArpeggiosPalette,
    kPedalsPalette,
    kOtherPalette,
    kCustomPalette,
    kWordsPalette,
    kPaletteCount
};

// The translated title of a palette's button; empty for a number of none.
const char* scorePaletteTitle(int16_t palette);
// The symbols a palette shows, in the order they were added; the custom palette's in the order
// of the user's list, a stored tag of no symbol left out.
std::vector<ScSymbol*> scorePaletteSymbols(int16_t palette);
// The text a symbol without a glyph of the notation font shows in its cell.
std::string scorePaletteLabel(const ScSymbol& symbol);
// Adds the symbol at the end of the user's custom palette, or takes it out when it is there.
void toggleInCustomPalette(const ScSymbol& symbol);

// One symbol's cell: its picture, framed while it is the picked symbol. A click changes the
// cell's value (tagged with the symbol's tag, owned by the registry).
class ScPaletteCell : public UView {
    LUMETRA_DECLARE_CLASS(ScPaletteCell, UView)
public:
    static constexpr int32_t kSize = 30;
    ScPaletteCell(const URect& frame, ScSymbol* symbol);
    ScPaletteCell(const ScPaletteCell&) = delete;
    ~ScPaletteCell() override;
    CmObject* clone() const override { return nullptr; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    ScSymbol* getSymbol() const { return symbol_; }

private:
    ScSymbol* symbol_; // the registry's
    UIntValue* value_;
};

// One word of the word list: its text ("No Title" when it has none), framed while it is the
// picked word. A click picks it through a value tagged with the word's index.
class ScWordCell : public UView {
    LUMETRA_DECLARE_CLASS(ScWordCell, UView)
public:
    static constexpr int32_t kWidth = 100;
    ScWordCell(const URect& frame, int32_t index);
    ScWordCell(const ScWordCell&) = delete;
    ~ScWordCell() override;
    CmObject* clone() const override { return nullptr; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    // The list's entry the cell shows; none when the list has become shorter.
    ScWordPaletteEntry* getWord() const;
    // The text shown.
    std::string label() const;

private:
    int32_t index_;
    UIntValue* value_;
};

// The text of the first text selected in the front score window, as a word of the word list
// (its font, and attached for a lyric); false when none is selected.
bool selectedScoreWord(ScWordPaletteEntry& word);

// A palette's button: it shows its palette as it is pressed, as a tab does, without waiting for
// the release.
class ScPaletteButton : public UTextButton {
    LUMETRA_DECLARE_CLASS(ScPaletteButton, UTextButton)
public:
    ScPaletteButton(const URect& frame, UValue* value, const char* title) : UTextButton(frame, 0, value, title) {}
    bool onMouseDown(const UPoint& where) override;
};

// The panel's content: the palette buttons, the chosen palette's cells and "Toggle".
class ScSymbolPaletteView : public UView {
    LUMETRA_DECLARE_CLASS(ScSymbolPaletteView, UView)
public:
    static constexpr int32_t kColumns = 10;
    static constexpr int32_t kRows = 4;
    static constexpr int32_t kButtonsPerRow = 5;
    static constexpr int32_t kButtonRows = (kPaletteCount + kButtonsPerRow - 1) / kButtonsPerRow;
    static constexpr int32_t kWordColumns = 3;
    static constexpr int32_t kButtonHeight = 20;
    static constexpr int32_t kMargin = 6;
    static constexpr int32_t kWidth = 2 * kMargin + kColumns * ScPaletteCell::kSize;

    explicit ScSymbolPaletteView(int16_t palette = kDynamicsPalette);
    ScSymbolPaletteView(const ScSymbolPaletteView&) = delete;
    ~ScSymbolPaletteView() override;
    CmObject* clone() const override { return nullptr; }

    void draw(const URect& area) override;
    // The palette buttons (tag: the palette), "Toggle" and the registry's picks.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    int16_t getPalette() const { return palette_; }
    // The cell of a symbol shown now; null.
    ScPaletteCell* cellOf(const ScSymbol* symbol) const;
    // Where the palette's cell `index` (counted from 0 in the order of scorePaletteSymbols)
    // stands in the view.
    URect cellFrame(int32_t index) const;
    ScPaletteButton* paletteButton(int16_t palette) const;
    UTextButton* toggleButton() const { return toggle_; }
    UTextButton* addTextButton() const { return addText_; }
    UTextButton* removeTextButton() const { return removeText_; }
    // The word list's cells while it is shown.
    const std::vector<ScWordCell*>& wordCells() const { return words_; }
    // The palette chosen last, which the next panel opens on.
    static int16_t lastPalette();

private:
    void showPalette(int16_t palette);

    int16_t palette_;
    std::vector<ScPaletteButton*> buttons_; // children
    std::vector<ScPaletteCell*> cells_;  // children
    std::vector<ScWordCell*> words_;     // children
    UTextButton* toggle_ = nullptr;      // a child
    UTextButton* addText_ = nullptr;     // a child
    UTextButton* removeText_ = nullptr;  // a child
    std::vector<UIntValue*> values_;     // the buttons' values, owned
    URect grid_;
};

class CreatePalettePanel : public CreateScorePanel {
    LUMETRA_DECLARE_CLASS(CreatePalettePanel, CreateScorePanel)
public:
    static constexpr const char* kTitle = "Symbol Palette";
    static constexpr int16_t kNumber = 2;
    explicit CreatePalettePanel(ScoreFrame* context = nullptr);
    CreatePalettePanel(const CreatePalettePanel&) = default;
    CmObject* clone() const override { return new CreatePalettePanel(*this); }

    UView* createContent(CmObject* controller) override;
    CmObject* createController() override { return nullptr; }
    const char* getPanelTitle() const override;
};

// The palette panel of the front score window, opened when it is not.
ScorePanel* openSymbolPalettePanel(ScoreFrame& frame);

void registerScoreSymbolPaletteViews();

} // namespace lumetra
