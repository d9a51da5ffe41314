/*
 * Builds the symbol palette: buttons choose a category, a grid of cells shows its symbols or
 * words, and a press on a cell sends a tagged value change to the shared ScSymbolPalette registry.
 * The registry holds the current pick, and the cells compare themselves with it while drawing. The
 * palette view is the registry's dependent, so it repaints on a new pick, and it also owns the
 * values behind its own buttons, whose tags select the action in update(). Switching categories
 * throws away the cells and builds new ones. The last category shown is kept for the next palette
 * view that opens.
 */
#include "score/editor/ScoreSymbolPalettes.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "score/data/ScSymbolPalette.h"
#include "score/draw/ScoreSymbols.h"
#include "score/data/ScTextAttrib.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/elements/ScTextEl.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UGlyphOutline.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

// Indexed by palette number, so the order must follow the palette constants. The button made for
// index i takes both its title and its tag from the same i.
constexpr const char* kTitles[kPaletteCount] = {"Dynamics", "Accents", "Slurs", "Hairpins", "Lines", "Rehearsal",
                                                "Arpeggios", "Pedal", "Other", "Custom", "Words"};
// These share one tag space with the palette buttons, which use 0 to kPaletteCount - 1, so they
// must stay above that range for update() to tell them apart.
constexpr int32_t kToggleTag = 100, kAddTextTag = 101, kRemoveTextTag = 102;
// The buttons of a full row together span the width of the cell grid below them, apart from any
// remainder of the division.
constexpr int32_t kButtonWidth = ScPaletteCell::kSize * ScSymbolPaletteView::kColumns / ScSymbolPaletteView::kButtonsPerRow;
constexpr int32_t kToggleWidth = 80;
// The graphic groups: marks attached to notes, the dynamics ladder, and the free marks.
constexpr int16_t kAttachedGroup = 1, kDynamicsGroup = 2;
// Pixels per unit of the glyph outlines: a staff space of about seven pixels.
constexpr float kGlyphScale = 0.075f;
// Between the score window and a palette opened beside it.
constexpr int32_t kBesideGap = 8;

// Lives outside the view so that the choice survives when a panel's content is destroyed.
// showPalette() writes it, and createContent() reads it for the next view.
int16_t gLastPalette = kDynamicsPalette;

// Matches the exact element class name, not classes derived from it. A symbol that reports no
// class name matches nothing.
bool isClass(const ScSymbol& symbol, const char* name)
{
    const char* own = symbol.getElementClass();
    return own && std::strcmp(own, name) == 0;
}

bool inPalette(const ScSymbol& symbol, int16_t palette)
{
    // Null for symbols that are not drawn from a graphic code; the cases below test it before they
    // look at the group.
    const auto* grafic = dynamic_cast<const ScGraficSymbol*>(&symbol);
    switch (palette) {
    case kDynamicsPalette: return grafic && symbol.group == kDynamicsGroup;
    case kAccentsPalette: return grafic && symbol.group == kAttachedGroup;
    case kSlursPalette: return isClass(symbol, "NewSlur");
    case kHairpinsPalette: return isClass(symbol, "ScCresc");
    case kLinesPalette:
        // The endings of the layout and global groups are the same lines again.
        return dynamic_cast<const ScLineSymbol*>(&symbol) && !isClass(symbol, "ScCresc") && symbol.group == 3;
    case kRehearsalPalette: return isClass(symbol, "Rehearsal");
    case kArpeggiosPalette: return isClass(symbol, "ScArpeggio");
    case kPedalsPalette: return isClass(symbol, "DamperPedal");
    case kOtherPalette:
        // Takes the graphic symbols of the groups below 6 that have no palette of their own, so
        // group 3 is accepted while 1, 2 and 6 are not. The two text classes are added whatever
        // their group.
        return (grafic && symbol.group != kAttachedGroup && symbol.group != kDynamicsGroup && symbol.group < 6) ||
               isClass(symbol, "ScTextEl") || isClass(symbol, "ScGlobalText");
    // The custom and word palettes end here, since their contents come from the user's lists and
    // not from a property of the symbol.
    default: return false;
    }
}

// The symbol's index among the registry's symbols of its element class.
int32_t variantOf(const ScSymbol& symbol)
{
    // Counts the earlier symbols that share both class and group, so the first of them has index
    // 0. The group matters because the same class can occur in several groups, and each group
    // numbers its own variants from 0.
    int32_t index = 0;
    const char* own = symbol.getElementClass();
    // The search serves as a loop: false moves on to the next symbol, and true at the symbol
    // itself ends the count.
    ScSymbolPalette::instance().findSymbol([&](const ScSymbol& s) {
        if (&s == &symbol)
            return true;
        if (own && s.getElementClass() && std::strcmp(s.getElementClass(), own) == 0 && s.group == symbol.group)
            ++index;
        return false;
    });
    return index;
}

// A slur's bow over the cell: thick ones drawn twice, the upward ones bending up.
void drawSlurPicture(UDrawDevice& device, const URect& cell, const ScSlurPaletteSymbol& slur)
{
    const int32_t left = cell.left + 5, right = cell.right - 5;
    const int32_t middle = (cell.top + cell.bottom) / 2;
    // Screen y grows downwards, so a negative rise bends the bow up.
    const int32_t rise = slur.above() ? -6 : 6;
    // A thick slur gets a second pass, shifted one pixel in the direction of the bend.
    for (int32_t pass = 0; pass < (slur.style() == SlurData::kStyleThick ? 2 : 1); ++pass) {
        UPolygon bow;
        constexpr int32_t kSteps = 12;
        for (int32_t i = 0; i <= kSteps; ++i) {
            const double t = double(i) / kSteps;
            // The parabola 4t(1-t) is 0 at both ends and 1 in the middle, and half the rise is
            // taken off to centre the bow vertically. With a rise of -6 the ends lie at middle + 3
            // and the peak at middle - 3.
            const double y = middle - rise / 2 + rise * 4 * t * (1 - t) + (pass ? (rise > 0 ? 1 : -1) : 0);
            const UPoint point(left + int32_t(std::lround((right - left) * t)), int32_t(std::lround(y)));
            if (i == 0)
                bow.moveTo(point);
            else
                bow.lineTo(point);
        }
        device.drawPolyline(bow);
    }
}

} // namespace

const char* scorePaletteTitle(int16_t palette)
{
    // An unknown palette number yields an empty string, not null, so callers can use the result as
    // text without a check.
    if (palette < 0 || palette >= kPaletteCount)
        return "";
    return UTranslator::instance().translate(kTitles[palette]);
}

std::vector<ScSymbol*> scorePaletteSymbols(int16_t palette)
{
    std::vector<ScSymbol*> symbols;
    ScSymbolPalette& registry = ScSymbolPalette::instance();
    // The custom palette keeps the user's order and stores tags only. A tag that no registered
    // symbol answers to is skipped, and a symbol listed twice is shown once.
    if (palette == kCustomPalette) {
        UserPalette& custom = registry.userPalette();
        for (int32_t i = 0; i < custom.getCount(); ++i)
            if (auto* desc = dynamic_cast<ScSymbolDesc*>(custom.at(i)))
                if (ScSymbol* symbol = registry.findByTag(uint32_t(desc->tag));
                    symbol && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
                    symbols.push_back(symbol);
        return symbols;
    }
    // The callback returns false even after a match, so the search runs through the whole registry
    // and the result has the registry's order. The pointers still refer to the registry's own
    // symbols.
    registry.findSymbol([&](const ScSymbol& s) {
        if (inPalette(s, palette))
            symbols.push_back(const_cast<ScSymbol*>(&s));
        return false;
    });
    return symbols;
}

std::string scorePaletteLabel(const ScSymbol& symbol)
{
    if (const auto* line = dynamic_cast<const ScLineSymbol*>(&symbol)) {
        // Made unsigned so that the flag in bit 0x8000 can be tested, and the low bits printed,
        // without a sign getting in the way.
        const auto type = uint16_t(line->lineType);
        if (isClass(symbol, "OctaveSym"))
            return type == 0 ? "8va" : "8vb";
        if (isClass(symbol, "ScCresc"))
            return type == 0 ? "<" : type == 1 ? ">" : "<>";
        if (isClass(symbol, "Ending"))
            return (type & 0x200) ? "|1.|" : "|1.";
        // One stroke more than the type number: type 0 gives "=" and type 2 gives "===".
        if (isClass(symbol, "ScBeamLine"))
            return std::string(size_t(type) + 1, '=');
        if (isClass(symbol, "ScTupletLine")) {
            // The low 15 bits are the number, and the top bit chooses the curved form over the
            // bracket. So 3 gives "[3]", 0x8003 gives "L3J", and a zero number leaves a blank, as
            // in "[ ]".
            const std::string number = (type & 0x7FFF) ? std::to_string(type & 0x7FFF) : " ";
            return (type & 0x8000) ? "L" + number + "J" : "[" + number + "]";
        }
        // The variant index sets the length of the wavy tail: the first one is a plain "tr", the
        // second "tr~".
        if (isClass(symbol, "Triller"))
            return "tr" + std::string(size_t(variantOf(symbol)), '~');
        // The remaining lines differ only by variant here: the first is shown solid and all later
        // ones dashed.
        return variantOf(symbol) == 0 ? "___" : "_ _";
    }
    if (const auto* pedal = dynamic_cast<const DamperPedalSymbol*>(&symbol))
        return pedal->down ? "Ped." : "*";
    if (const auto* mark = dynamic_cast<const RehearsalSymbol*>(&symbol))
        return mark->mode == 0 ? "A" : "1";
    if (dynamic_cast<const ArpeggioSymbol*>(&symbol))
        return "arp" + std::to_string(variantOf(symbol) + 1);
    if (isClass(symbol, "ScGlobalText"))
        return UTranslator::instance().translate("Global Text");
    if (isClass(symbol, "ScTextEl"))
        return UTranslator::instance().translate("Text");
    return "?";
}

void toggleInCustomPalette(const ScSymbol& symbol)
{
    UserPalette& custom = ScSymbolPalette::instance().userPalette();
    // A temporary entry with the same tag serves as the search key, so the lookup depends on
    // entries comparing by content and not by address.
    ScSymbolDesc probe(int32_t(symbol.tag()));
    const int32_t at = custom.indexOf(&probe);
    if (at >= 0)
        custom.removeAt(at);
    else
        custom.add(new ScSymbolDesc(int32_t(symbol.tag())));
}

// --- ScPaletteCell ----------------------------------------------------------------------------

ScPaletteCell::ScPaletteCell(const URect& frame, ScSymbol* symbol)
    : UView(frame, "Palette Symbol"), symbol_(symbol), value_(new UIntValue(0, 1))
{
    // The registry hears the click as the change of a value with the symbol's tag.
    value_->setOwner(&ScSymbolPalette::instance(), int32_t(symbol->tag()));
    const auto* grafic = dynamic_cast<const ScGraficSymbol*>(symbol);
    // Graphic symbols get no tip, because scorePaletteLabel() has no case for them and their cell
    // shows the glyph itself.
    setToolTip(grafic ? nullptr : scorePaletteLabel(*symbol).c_str());
}

ScPaletteCell::~ScPaletteCell() { value_->release(); }

void ScPaletteCell::draw(const URect& area)
{
    UDrawPort port(this);
    const URect bounds = getBounds();
    // Asked afresh at each draw, so a cell keeps no selected state that could disagree with the
    // registry. The palette view's repaint on a new pick is what moves the highlight.
    const bool picked = ScSymbolPalette::instance().getCurrentSymbol() == symbol_;
    port.setBrushColor(picked ? UColor::kGray20 : UColor::kWhite);
    port.fillRect(bounds);
    port.setPenColor(UColor::kGray50);
    port.frameRect(bounds);
    port.setPenColor(UColor::kBlack);
    // The brush last held the cell's background colour; without this the glyph would be filled in
    // that colour and vanish.
    port.setBrushColor(UColor::kBlack);
    if (const auto* grafic = dynamic_cast<const ScGraficSymbol*>(symbol_);
        grafic && grafic->graphicCode >= 0 && grafic->graphicCode < ScoreSymbols::kCount) {
        // The notation font's glyph at the size of a small staff, shrunk to fit the cell, centred
        // on its outline's extent.
        const UGlyphOutline& glyph = scoreGlyph(grafic->graphicCode);
        // Finds the box around the outline from its x, y pairs. The first pair seeds all four
        // sides, so a glyph that lies wholly to one side of the origin is not stretched to include
        // 0. An empty outline leaves the box at zero.
        float left = 0, top = 0, right = 0, bottom = 0;
        const std::vector<float>& coords = glyph.coords();
        for (size_t i = 0; i + 1 < coords.size(); i += 2) {
            left = i == 0 ? coords[i] : std::min(left, coords[i]);
            right = i == 0 ? coords[i] : std::max(right, coords[i]);
            top = i == 0 ? coords[i + 1] : std::min(top, coords[i + 1]);
            bottom = i == 0 ? coords[i + 1] : std::max(bottom, coords[i + 1]);
        }
        const float room = float(kSize - 8);
        // The fixed scale is used unless the glyph would exceed the room in either direction. If
        // the room were 24 pixels, an outline 400 units tall would need 30 at 0.075, so the scale
        // drops to 0.06. The lower bound of 1 avoids a division by zero for a flat or empty
        // outline.
        const float scale = std::min({kGlyphScale, room / std::max(1.0f, right - left), room / std::max(1.0f, bottom - top)});
        // This is where the glyph's origin goes, not its corner. A box from 100 to 300 units at
        // scale 0.06 has its centre 12 pixels from the origin, so the origin is placed 12 pixels
        // left of the cell's middle.
        const UPoint at(bounds.left + int32_t(std::lround(kSize / 2.0f - (left + right) / 2.0f * scale)),
                        bounds.top + int32_t(std::lround(kSize / 2.0f - (top + bottom) / 2.0f * scale)));
        port.fillGlyphPath(glyph, at, scale);
    } else if (const auto* slur = dynamic_cast<const ScSlurPaletteSymbol*>(symbol_)) {
        drawSlurPicture(port, bounds, *slur);
    } else if (const auto* line = dynamic_cast<const ScLineSymbol*>(symbol_);
               line && isClass(*line, "ScCresc") && (line->lineType == 0 || line->lineType == 1)) {
        // A hairpin opening (crescendo) or closing.
        const int32_t open = line->lineType == 0 ? bounds.right - 5 : bounds.left + 5;
        // The tip lies on the side opposite the open end. Hairpins of other types do not reach
        // this branch and are shown by their text label.
        const int32_t point = line->lineType == 0 ? bounds.left + 5 : bounds.right - 5;
        const int32_t middle = (bounds.top + bounds.bottom) / 2;
        port.moveTo(UPoint(open, middle - 5));
        port.lineTo(UPoint(point, middle));
        port.lineTo(UPoint(open, middle + 5));
    } else {
        const std::string label = scorePaletteLabel(*symbol_);
        port.setFont(UFont(UFont::kApplicationFont, 9));
        int32_t metrics[4] = {};
        port.getFontMetrics(metrics);
        const int32_t width = port.getTextWidth(label.c_str());
        // metrics[0] is taken as the text's height above the baseline. In a cell of 32 pixels with
        // a height of 10, the baseline falls at 21 - 1 = 20 below the top.
        port.drawText(label.c_str(), UPoint(bounds.left + (kSize - width) / 2, bounds.top + (kSize + metrics[0]) / 2 - 1));
    }
    UView::draw(area);
}

bool ScPaletteCell::onMouseDown(const UPoint&)
{
    // The cell does not mark itself as picked; it only reports to the registry, and the highlight
    // follows from there.
    value_->changeValue(1);
    return true;
}

// --- ScWordCell -------------------------------------------------------------------------------

ScWordCell::ScWordCell(const URect& frame, int32_t index)
    : UView(frame, "Palette Word"), index_(index), value_(new UIntValue(0, 1))
{
    // The word's index is packed into the same number as kWordTag, so it has to stay clear of that
    // flag's bits for both to be recoverable.
    value_->setOwner(&ScSymbolPalette::instance(), int32_t(ScSymbolPalette::kWordTag | uint32_t(index)));
}

ScWordCell::~ScWordCell() { value_->release(); }

ScWordPaletteEntry* ScWordCell::getWord() const
{
    // Looked up on every call instead of keeping a pointer, since words can be removed while the
    // cell exists. An index past the end of the shortened list gives null.
    UserText& words = ScSymbolPalette::instance().userText();
    return index_ < words.getCount() ? dynamic_cast<ScWordPaletteEntry*>(words.at(index_)) : nullptr;
}

std::string ScWordCell::label() const
{
    const ScWordPaletteEntry* word = getWord();
    const char* text = word ? word->font.userName.text() : nullptr;
    // A missing word and a word with an empty name both get the placeholder title.
    return text && *text ? text : UTranslator::instance().translate("No Title");
}

void ScWordCell::draw(const URect& area)
{
    UDrawPort port(this);
    const URect bounds = getBounds();
    const ScWordPaletteEntry* word = getWord();
    // The test for a word comes first: with no current word, a cell without one would otherwise
    // compare null with null and appear picked.
    const bool picked = word && ScSymbolPalette::instance().getCurrentWord() == word;
    port.setBrushColor(picked ? UColor::kGray20 : UColor::kWhite);
    port.fillRect(bounds);
    port.setPenColor(UColor::kGray50);
    port.frameRect(bounds);
    port.setPenColor(UColor::kBlack);
    port.setFont(UFont(UFont::kApplicationFont, 9));
    int32_t metrics[4] = {};
    port.getFontMetrics(metrics);
    // A copy is shortened from the end, one char at a time and never below one, so the stored name
    // stays whole.
    std::string text = label();
    // Cut to the cell, with room for its frame.
    while (text.size() > 1 && port.getTextWidth(text.c_str()) > bounds.getWidth() - 6)
        text.pop_back();
    const int32_t width = port.getTextWidth(text.c_str());
    port.drawText(text.c_str(), UPoint(bounds.left + (bounds.getWidth() - width) / 2,
                                       bounds.top + (bounds.getHeight() + metrics[0]) / 2 - 1));
    UView::draw(area);
}

bool ScWordCell::onMouseDown(const UPoint&)
{
    // A press on a cell whose word is gone is still consumed, but the registry hears nothing.
    if (getWord())
        value_->changeValue(1);
    return true;
}

bool selectedScoreWord(ScWordPaletteEntry& word)
{
    // Each step down to the score tolerates null, so with no desktop, no front window or no score
    // the loop does not run and the result is false.
    UDesktop* desktop = UDesktop::getDesktop();
    ScoreFrame* frame = getScoreFrameOfWindow(desktop ? desktop->getFrontDocumentWindow() : nullptr);
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            auto* text = dynamic_cast<ScTextEl*>(e);
            // Stays null unless the element is a text element and is selected, so one test below
            // covers every reason to skip it.
            const ScTextAttrib* record = text && text->isSelected() ? text->textRecord() : nullptr;
            if (!record || record->style.text.isEmpty())
                continue;
            // The first selected text that is not empty wins, going staff by staff and then along
            // the staff. The argument is written only from here on, so a false result leaves it
            // untouched. The name is set after the style, so it is the text whatever fromStyle()
            // puts there.
            word.font.fromStyle(record->style);
            word.font.userName = record->style.text;
            word.wordType = text->isLyric() ? 1 : 0;
            return true;
        }
    return false;
}

// --- ScPaletteButton --------------------------------------------------------------------------

bool ScPaletteButton::onMouseDown(const UPoint&)
{
    // Acts on the press itself and sets the value to its maximum, which is 1 for the palette
    // buttons. A missing or disabled value is ignored, though the press is still consumed.
    UValue* value = getValue();
    if (value && value->isEnabled())
        value->changeValue(value->getMax());
    return true;
}

// --- ScSymbolPaletteView ----------------------------------------------------------------------

ScSymbolPaletteView::ScSymbolPaletteView(int16_t palette)
    : UView(URect(0, 0, kWidth,
                  2 * kMargin + kButtonRows * kButtonHeight + 8 + kRows * ScPaletteCell::kSize + 8 + kButtonHeight),
            "Symbol Palette"),
      palette_(palette >= 0 && palette < kPaletteCount ? palette : int16_t(kDynamicsPalette))
{
    for (int16_t i = 0; i < kPaletteCount; ++i) {
        // Buttons fill row by row. With four in a row, for instance, button 5 would land in column
        // 1 of row 1, both counted from 0.
        const int32_t x = kMargin + (i % kButtonsPerRow) * kButtonWidth, y = kMargin + (i / kButtonsPerRow) * kButtonHeight;
        auto* value = new UIntValue(0, 1);
        // The tag is the palette number itself, which update() passes straight on to
        // showPalette().
        value->setOwner(this, i);
        values_.push_back(value);
        auto* button = new ScPaletteButton(URect(x, y, x + kButtonWidth, y + kButtonHeight), value, scorePaletteTitle(i));
        button->setWantsFocus(false);
        buttons_.push_back(button);
        addChild(button);
    }
    // Uses the same margin, button rows and gap of 8 as the height given to the base class above,
    // so a change to one needs the same change to the other.
    const int32_t top = kMargin + kButtonRows * kButtonHeight + 8;
    grid_ = URect(kMargin, top, kMargin + kColumns * ScPaletteCell::kSize, top + kRows * ScPaletteCell::kSize);
    auto* value = new UIntValue(0, 1);
    value->setOwner(this, kToggleTag);
    values_.push_back(value);
    toggle_ = new UTextButton(URect(kMargin, grid_.bottom + 8, kMargin + kToggleWidth, grid_.bottom + 8 + kButtonHeight), 0,
                              value, UTranslator::instance().translate("Toggle"));
    toggle_->setWantsFocus(false);
    toggle_->setToolTip(UTranslator::instance().translate("Custom"));
    addChild(toggle_);
    // The word list's two buttons, right of it.
    const auto wordButton = [&](int32_t tag, int32_t left, const char* title) {
        // Each value is also stored in values_, which is what lets the destructor detach and
        // release it.
        auto* owned = new UIntValue(0, 1);
        owned->setOwner(this, tag);
        values_.push_back(owned);
        auto* button = new UTextButton(URect(left, grid_.bottom + 8, left + kToggleWidth, grid_.bottom + 8 + kButtonHeight),
                                       0, owned, UTranslator::instance().translate(title));
        button->setWantsFocus(false);
        button->setToolTip(UTranslator::instance().translate("Words"));
        addChild(button);
        return button;
    };
    addText_ = wordButton(kAddTextTag, kMargin + kToggleWidth + 6, "Add Text");
    removeText_ = wordButton(kRemoveTextTag, kMargin + 2 * (kToggleWidth + 6), "Remove Text");
    // From here on the registry calls update() with itself as the sender, until the destructor
    // ends the subscription.
    ScSymbolPalette::instance().addDependent(this);
    showPalette(palette_);
}

ScSymbolPaletteView::~ScSymbolPaletteView()
{
    // Done first, so that the registry cannot notify a view that is being taken apart.
    ScSymbolPalette::instance().removeDependent(this);
    for (UIntValue* value : values_) {
        // The owner is cleared before the release, so a value that something else still holds
        // cannot call back into the destroyed view.
        value->setOwner(nullptr, 0);
        value->release();
    }
}

int16_t ScSymbolPaletteView::lastPalette() { return gLastPalette; }

void ScSymbolPaletteView::showPalette(int16_t palette)
{
    // Also called for the palette already on show, to rebuild it after its list has changed. A
    // cell is released only if it really was removed as a child, so its reference is given up
    // once.
    for (ScPaletteCell* cell : cells_)
        if (removeChild(cell))
            cell->release();
    cells_.clear();
    for (ScWordCell* cell : words_)
        if (removeChild(cell))
            cell->release();
    words_.clear();
    palette_ = palette;
    gLastPalette = palette;
    if (palette == kWordsPalette) {
        // Words beyond the last row of the grid get no cell.
        const int32_t count = std::min(ScSymbolPalette::instance().userText().getCount(), kWordColumns * kRows);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x = grid_.left + i % kWordColumns * ScWordCell::kWidth;
            // Word cells have their own width but the symbol cells' height, so both kinds fill the
            // same number of rows.
            const int32_t y = grid_.top + i / kWordColumns * ScPaletteCell::kSize;
            auto* cell = new ScWordCell(URect(x, y, x + ScWordCell::kWidth, y + ScPaletteCell::kSize), i);
            words_.push_back(cell);
            addChild(cell);
        }
        invalidate(getBounds());
        return;
    }
    const std::vector<ScSymbol*> symbols = scorePaletteSymbols(palette);
    // The grid does not scroll; symbols past its last cell are left out.
    const size_t shown = std::min(symbols.size(), size_t(kColumns * kRows));
    for (size_t i = 0; i < shown; ++i) {
        auto* cell = new ScPaletteCell(cellFrame(int32_t(i)), symbols[i]);
        cells_.push_back(cell);
        addChild(cell);
    }
    invalidate(getBounds());
}

void ScSymbolPaletteView::draw(const URect& area)
{
    UDrawPort port(this);
    port.setBrush(getBackgroundColor());
    port.fillRect(getBounds());
    // The chosen palette's button is underlined.
    if (UTextButton* chosen = paletteButton(palette_)) {
        const URect f = chosen->getFrame();
        port.setBrushColor(UColor::kBlack);
        port.fillRect(URect(f.left + 4, f.bottom, f.right - 4, f.bottom + 2));
    }
    port.setPenColor(UColor::kGray50);
    // Drawn one pixel outside the grid, where the cells do not paint over it.
    port.frameRect(URect(grid_.left - 1, grid_.top - 1, grid_.right + 1, grid_.bottom + 1));
    // Comes last, because the background fill above would otherwise cover what the base class
    // draws.
    UView::draw(area);
}

void ScSymbolPaletteView::update(CmObject* sender, int32_t hint)
{
    // Only repaints. The change may come from a press that a cell is still handling, and
    // rebuilding here would release that cell in the middle of its own method.
    if (sender == &ScSymbolPalette::instance()) {
        // A new pick: the cells show which one.
        invalidate(getBounds());
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // Changes from anything but this view's own values go to the base class, so the tags below are
    // compared only for values the view set up.
    if (!value || value->getOwner() != this) {
        UView::update(sender, hint);
        return;
    }
    if (value->getTag() == kAddTextTag) {
        ScWordPaletteEntry word;
        // With no suitable text selected in the score, the button does nothing; otherwise the view
        // switches to the words, so the new entry can be seen.
        if (selectedScoreWord(word)) {
            ScSymbolPalette::instance().addWord(word);
            showPalette(kWordsPalette);
        }
        return;
    }
    if (value->getTag() == kRemoveTextTag) {
        // The cells are rebuilt only if a word was really removed and the words are on show, since
        // each word cell is bound to an index that may now mean another word.
        if (ScSymbolPalette::instance().removeWord(ScSymbolPalette::instance().getCurrentWord()) &&
            palette_ == kWordsPalette)
            showPalette(kWordsPalette);
        return;
    }
    if (value->getTag() == kToggleTag) {
        // Works on the registry's current symbol, which may have been picked in another palette
        // than the one on show.
        if (const ScSymbol* symbol = ScSymbolPalette::instance().getCurrentSymbol()) {
            toggleInCustomPalette(*symbol);
            if (palette_ == kCustomPalette)
                showPalette(kCustomPalette);
        }
        return;
    }
    if (value->getTag() >= 0 && value->getTag() < kPaletteCount)
        showPalette(int16_t(value->getTag()));
}

ScPaletteCell* ScSymbolPaletteView::cellOf(const ScSymbol* symbol) const
{
    // Null when the symbol belongs to another palette or did not fit in the grid.
    for (ScPaletteCell* cell : cells_)
        if (cell->getSymbol() == symbol)
            return cell;
    return nullptr;
}

URect ScSymbolPaletteView::cellFrame(int32_t index) const
{
    // The index runs along a row first. If there were eight columns, index 10 would be column 2 of
    // row 1, counted from 0.
    const int32_t x = grid_.left + index % kColumns * ScPaletteCell::kSize;
    const int32_t y = grid_.top + index / kColumns * ScPaletteCell::kSize;
    return URect(x, y, x + ScPaletteCell::kSize, y + ScPaletteCell::kSize);
}

ScPaletteButton* ScSymbolPaletteView::paletteButton(int16_t palette) const
{
    return palette >= 0 && palette < int16_t(buttons_.size()) ? buttons_[size_t(palette)] : nullptr;
}

// --- The panel --------------------------------------------------------------------------------

CreatePalettePanel::CreatePalettePanel(ScoreFrame* context) : CreateScorePanel(context, kTitle, kNumber) {}

// A new view is built on each call and starts with the palette shown last, or with the dynamics if
// none has been shown yet.
UView* CreatePalettePanel::createContent(CmObject*) { return new ScSymbolPaletteView(ScSymbolPaletteView::lastPalette()); }

const char* CreatePalettePanel::getPanelTitle() const { return UTranslator::instance().translate(kTitle); }

ScorePanel* openSymbolPalettePanel(ScoreFrame& frame)
{
    CreatePalettePanel builder(&frame);
    // The first time it opens beside the score window, where it hides none of the score; then
    // where the user left it.
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr;
    // A stored panel state takes precedence, and without a front window there is nothing to stand
    // beside; in both cases no position is passed.
    if (findScorePanelState(CreatePalettePanel::kNumber) || !front)
        return builder.openPanel(true, nullptr);
    const URect window = front->getFrame();
    const int32_t width = ScSymbolPaletteView::kWidth;
    UPoint at(window.right + kBesideGap, window.top);
    // If the palette would pass the right edge of the screen it goes below the window,
    // right-aligned with it. With a window ending at 1000, a width of 220 and a screen edge at
    // 1200, 1008 + 220 is too far, so x becomes 780. The left edge is kept from going below 0.
    if (at.x + width > UDesktop::getAvailableRect().right)
        at = UPoint(std::max(0, window.right - width), window.bottom + kBesideGap);
    return builder.openPanel(true, &at);
}

void registerScoreSymbolPaletteViews()
{
    // The four view classes are registered without a creating function; only the panel class gets
    // one, so only it can be made as a default instance through its record.
    registerClass<ScPaletteCell>(UView::classRecord(), nullptr);
    registerClass<ScWordCell>(UView::classRecord(), nullptr);
    registerClass<ScPaletteButton>(UTextButton::classRecord(), nullptr);
    registerClass<ScSymbolPaletteView>(UView::classRecord(), nullptr);
    registerClass<CreatePalettePanel>(CreateScorePanel::classRecord(), &createDefaultInstance<CreatePalettePanel>);
}

} // namespace lumetra
