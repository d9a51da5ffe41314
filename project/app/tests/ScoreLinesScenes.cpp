#include "project/app/tests/ScoreLinesScenes.h"

#include "framework/GCommandManager.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <utility>

namespace lumetra::testing {

void assignScoreToolKeys()
{
    GCommandManager& commands = GCommandManager::instance();
    for (auto [tool, letter] : {std::pair{"GSelectTool", 's'}, std::pair{"PEraseTool", 'e'},
                                std::pair{"GTextDrawTool", 't'}})
    {
        const UKeyCode key(letter, 0, kScoreToolKeys);
        // (A second program of the process finds them assigned by the first.)
        if (lowerCaseKey(commands.getCurrentKey("Tool", tool)).toInt() != lowerCaseKey(key).toInt()) {
            EXPECT_FALSE(commands.assignKey("Tool", tool, key)) << tool;
        }
    }
}

bool pickInThePalette(const char* elementClass, int16_t glyph)
{
    ScSymbolPalette& palette = ScSymbolPalette::instance();
    const ScSymbol* symbol = palette.findSymbol([&](const ScSymbol& s) {
        return s.glyph == glyph && std::string(s.getElementClass()) == elementClass;
    });
    EXPECT_NE(symbol, nullptr) << elementClass << " " << glyph;
    if (!symbol)
        return false;
    palette.pick(symbol->tag());
    return palette.getCurrentSymbol() == symbol;
}

raster::Point onScreen(ScoreFrame* frame, Voice* staff, int32_t x, int32_t y)
{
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
    for (int32_t i = 0; part && i < part->getNode()->getEventCount(); ++i)
        if (auto* e = dynamic_cast<MLineEvent*>(part->getNode()->getEvent(i)); e && e->getKind() == kind)
            return e;
    return nullptr;
}

} // namespace lumetra::testing
