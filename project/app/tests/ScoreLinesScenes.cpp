/*
 * Works the score editor's tools and symbol palette, and looks up the slurs, lines and rehearsal
 * marks that result. A symbol can be picked in two ways: through a list of steps that are called
 * repeatedly while scripted input plays, or at once through a click callback. The steps must run
 * in order, since each relies on the panel, palette or pick that the one before it brought about,
 * and a step answers false until it can act. The score lookups go staff by staff through the
 * element lists, while lineEventOf reads the events stored in the part.
 */
#include "project/app/tests/ScoreLinesScenes.h"

#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "ui/controls/UTextButton.h"
#include "score/settings/ScSettingsSets.h"
#include "project/app/tests/AppFixture.h"
#include "platform/ui/UiTestHost.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace lumetra::testing {

void assignScoreToolKeys()
{
    GCommandManager& commands = GCommandManager::instance();
    for (auto [tool, letter] : {std::pair{"GSelectTool", 's'}, std::pair{"PEraseTool", 'e'},
                                std::pair{"GTextDrawTool", 't'}})
    {
        // Both keys are put in lower case before they are compared, so a key stored as a capital
        // counts as already assigned and is left alone.
        const UKeyCode key(letter, 0, kScoreToolKeys);
        // (A second program of the process finds them assigned by the first.)
        if (lowerCaseKey(commands.getCurrentKey("Tool", tool)).toInt() != lowerCaseKey(key).toInt()) {
            EXPECT_FALSE(commands.assignKey("Tool", tool, key)) << tool;
        }
    }
}

ScSymbol* paletteSymbol(const char* elementClass, int16_t glyph)
{
    // A symbol is identified by its glyph and its element class together; the glyph alone is not
    // taken as enough. When none matches, the test is marked as failed but goes on, and null is
    // returned.
    ScSymbol* symbol = ScSymbolPalette::instance().findSymbol([&](const ScSymbol& s) {
        return s.glyph == glyph && std::string(s.getElementClass()) == elementClass;
    });
    EXPECT_NE(symbol, nullptr) << elementClass << " " << glyph;
    return symbol;
}

ScSymbolPaletteView* shownPalette()
{
    ScorePanel* panel = findOpenScorePanel(CreatePalettePanel::kNumber);
    if (!panel)
        return nullptr;
    CmArray views(0, 4);
    // Set before the array is filled, because the views it collects remain part of the panel.
    views.setOwnershipMode(CmContainer::kModeShared);
    panel->collectViews("ScSymbolPaletteView", views);
    return views.getCount() > 0 ? static_cast<ScSymbolPaletteView*>(views.at(0)) : nullptr;
}

raster::Point centreOnScreen(UView* view)
{
    // The expectation records the failure without leaving the function, so null still has to be
    // caught before the view is used.
    EXPECT_NE(view, nullptr);
    if (!view)
        return raster::pt(0, 0);
    UPoint at(view->getWidth() / 2, view->getHeight() / 2);
    view->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

std::vector<std::function<bool()>> clickInThePalette(ui::UiTestHost& host, int16_t palette, const char* elementClass,
                                                     int16_t glyph)
{
    // The steps keep this pointer and the elementClass pointer, not copies, so the host and the
    // string must outlive them. A string literal will do.
    ui::UiTestHost* h = &host;
    return {[h] {
                if (!scriptPlayed(*h))
                    return false;
                // An open palette completes the step at once; otherwise the step counts as done
                // when the menu choice could be scripted.
                return shownPalette() != nullptr || h->scriptMenuChoice({"MIDI", "Scores", "Symbol Palette..."});
            },
            [h, palette] {
                ScSymbolPaletteView* view = shownPalette();
                if (!scriptPlayed(*h) || !view)
                    return false;
                h->click(centreOnScreen(view->paletteButton(palette))).hold(100);
                return true;
            },
            [h, palette, elementClass, glyph] {
                ScSymbolPaletteView* view = shownPalette();
                // Waits until the view has switched to the wanted palette, as the cell is looked
                // up in the palette on show.
                if (!scriptPlayed(*h) || !view || view->getPalette() != palette)
                    return false;
                ScPaletteCell* cell = view->cellOf(paletteSymbol(elementClass, glyph));
                EXPECT_NE(cell, nullptr) << elementClass << " " << glyph << " in palette " << palette;
                if (cell)
                    h->click(centreOnScreen(cell)).hold(100);
                // Also true when the cell is missing: that failure is already recorded, and
                // answering false would only repeat it on each further call.
                return true;
            },
            [h, elementClass, glyph] {
                if (!scriptPlayed(*h))
                    return false;
                const ScSymbol* picked = ScSymbolPalette::instance().getCurrentSymbol();
                // Checks the outcome once the click on the cell has played: both the current
                // symbol and the tool must have changed.
                EXPECT_EQ(picked, paletteSymbol(elementClass, glyph));
                EXPECT_EQ(ScStatusSet::global().tool, ScoreEditTools::kText) << "the pick takes the symbol tool";
                return true;
            }};
}

void clickInThePaletteAtOnce(const std::function<void(raster::Point)>& click, int16_t palette,
                             const char* elementClass, int16_t glyph)
{
    if (!shownPalette()) {
        auto* action = new GAction("Scores", "symbol palette");
        action->perform();
        action->release();
    }
    // Looked up afresh, since the action above may just have opened the panel. The assertions
    // leave this function at once when they fail.
    ScSymbolPaletteView* view = shownPalette();
    ASSERT_NE(view, nullptr);
    const std::vector<ScSymbol*> symbols = scorePaletteSymbols(palette);
    const auto at = std::find(symbols.begin(), symbols.end(), paletteSymbol(elementClass, glyph));
    ASSERT_NE(at, symbols.end()) << elementClass << " " << glyph << " in palette " << palette;
    click(centreOnScreen(view->paletteButton(palette)));
    // A symbol's place in the palette's list is also its cell number, so the sixth symbol is in
    // cell 5. The frame is asked for after the click on the palette's button, so that it applies
    // to the palette chosen.
    const URect cell = view->cellFrame(int32_t(at - symbols.begin()));
    UPoint centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    view->localToGlobal(centre);
    click(raster::pt(centre.x, centre.y));
}

std::function<bool()> pickedByClicks(ui::UiTestHost& host, int16_t palette, const char* elementClass, int16_t glyph,
                                     std::function<bool()> then)
{
    // The steps and the position are shared because a std::function can be copied: every copy then
    // continues from the same place.
    auto steps = std::make_shared<std::vector<std::function<bool()>>>(clickInThePalette(host, palette, elementClass, glyph));
    steps->push_back(std::move(then));
    auto at = std::make_shared<size_t>(0);
    return [steps, at] {
        // Each call tries one step and moves on only if it succeeds. With the four palette steps
        // and `then`, at least five calls are needed, and the one that completes `then` answers
        // true.
        if ((*steps)[*at]())
            ++*at;
        return *at == steps->size();
    };
}

raster::Point onScreen(ScoreFrame* frame, Voice* staff, int32_t x, int32_t y)
{
    // The x and y are in the staff's units; they become view coordinates first and desktop
    // coordinates second.
    UPoint at(staff->staffToDeviceX(x), staff->staffToDeviceY(y));
    frame->getView()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

NewSlur* slurOf(Score* score)
{
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* slur = dynamic_cast<NewSlur*>(e))
                return slur;
    return nullptr;
}

ScLine* lineOf(Score* score, const char* className, bool continued)
{
    // The class name must match exactly, so a subclass with a name of its own is not found.
    // `continued` chooses between the pieces flagged as continuations and the others.
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* line = dynamic_cast<ScLine*>(e); line && std::string(line->getClassName()) == className &&
                                                         ((e->flags & ScLine::kContinuation) != 0) == continued)
                return line;
    return nullptr;
}

std::vector<std::string> marksOf(Score* score)
{
    std::vector<std::string> found;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            // A line is listed as its class name and time, for example "NewSlur 480" if that class
            // is a line, with " continued" added for a continuation. Marks come staff by staff,
            // not sorted by time over the whole score.
            if (auto* line = dynamic_cast<ScLine*>(e))
                found.push_back(std::string(line->getClassName()) + " " + std::to_string(e->time) +
                                ((e->flags & ScLine::kContinuation) ? " continued" : ""));
            else if (auto* mark = dynamic_cast<Rehearsal*>(e))
                found.push_back("Rehearsal " + mark->text());
        }
    return found;
}

MLineEvent* lineEventOf(MMidiPartEvent* part, uint8_t kind)
{
    // A null part gives null, but a part that is given must have a node. The first event of the
    // kind is returned.
    for (int32_t i = 0; part && i < part->getNode()->getEventCount(); ++i)
        if (auto* e = dynamic_cast<MLineEvent*>(part->getNode()->getEvent(i)); e && e->getKind() == kind)
            return e;
    return nullptr;
}

} // namespace lumetra::testing
