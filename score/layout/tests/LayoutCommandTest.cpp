// The page layout's undoable changes: swaps and toggles run again to undo, every run is
// announced to the open score views, and the engine's bar moves go through them.

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "score/data/ScLayoutForm.h"
#include "score/data/ScoreViews.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

// An open score view: what it heard, and the tree each message named.
class HeardView : public CmObject {
public:
    HeardView() { ScoreViews::join(this); }
    ~HeardView() override { ScoreViews::leave(this); }
    bool handleMessage(FMessage* message) override
    {
        for (const char* name : {ScoreViews::kSavedRestored, LayoutCommand::kFormRestored})
            if (message->is(name))
                heard.push_back(name);
        trees.push_back(message->getObject(LayoutCommand::kTreeAttribute));
        return true;
    }
    std::vector<std::string> heard;
    std::vector<CmObject*> trees;
};

class LayoutCommands : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        ScoreViews::resetForTesting();
        build(std::vector<std::vector<Played>>(2), 4, 8);
        tree = new LayoutMarkerTree;
        tree->buildSystems(*score, score->rangeStart, score->rangeEnd, 4, 2, 65.0f);
        view = std::make_unique<HeardView>();
    }
    void TearDown() override
    {
        view.reset();
        frame.undoAll();
        tree->release();
        BuiltScore::TearDown();
    }

public:
    GrandStaff& line() { return *tree->firstSystem(); }
    Xmarker& bar() { return *line().firstBar; }
    Ymarker& staff() { return *line().firstStaffMarker(); }

    LayoutMarkerTree* tree = nullptr;
    std::unique_ptr<HeardView> view;
};

// Each swap leaves the target with, in turn, the new, the old and the new value; a swap of
// equal values is still announced.
TEST_F(LayoutCommands, SwapsExchangeTheirValueOnEveryRun)
{
    struct Case {
        const char* name;
        std::function<MCommand*(LayoutCommands&, float)> make;
        std::function<float(LayoutCommands&)> read;
    } cases[] = {
        {"XmarkerData x", [](LayoutCommands& t, float v) { return new XmarkerData(&t.bar(), v, v * 2, t.tree); },
         [](LayoutCommands& t) { return t.bar().x; }},
        {"XmarkerData width", [](LayoutCommands& t, float v) { return new XmarkerData(&t.bar(), v, v * 2, t.tree); },
         [](LayoutCommands& t) { return t.bar().width / 2; }},
        {"GStaffData", [](LayoutCommands& t, float v) { return new GStaffData(&t.line(), v, t.tree); },
         [](LayoutCommands& t) { return t.line().indent; }},
        {"GStaffYData", [](LayoutCommands& t, float v) { return new GStaffYData(&t.line(), v, t.tree); },
         [](LayoutCommands& t) { return t.line().y; }},
        {"YmarkerData", [](LayoutCommands& t, float v) { return new YmarkerData(&t.staff(), v, t.tree); },
         [](LayoutCommands& t) { return t.staff().y; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar().x = 7.0f;
        bar().width = 14.0f;
        line().indent = line().y = staff().y = 7.0f;
        view->heard.clear();
        MCommand* command = c.make(*this, 50.0f);
        command->execute();
        EXPECT_EQ(c.read(*this), 50.0f);
        command->undo();
        EXPECT_EQ(c.read(*this), 7.0f);
        command->redo();
        EXPECT_EQ(c.read(*this), 50.0f);
        command->release();

        MCommand* same = c.make(*this, 50.0f);
        same->execute();
        EXPECT_EQ(c.read(*this), 50.0f);
        same->release();
        EXPECT_EQ(view->heard, std::vector<std::string>(4, ScoreViews::kSavedRestored));
    }
}

// A toggle applies its state and keeps the opposite: created with 1 it sets its flag, and
// its undo clears it; created with 0 it clears first. No other bit moves.
TEST_F(LayoutCommands, TogglesSetTheirFlagFromTheStateAndKeepTheOpposite)
{
    struct Case {
        const char* name;
        std::function<LayoutFlagCommand*(LayoutCommands&, int16_t)> make;
        std::function<uint16_t&(LayoutCommands&)> word;
        uint16_t bit;
    } cases[] = {
        {"HideYMarkerCommand", [](LayoutCommands& t, int16_t s) { return new HideYMarkerCommand(&t.staff(), s); },
         [](LayoutCommands& t) -> uint16_t& { return t.staff().flags; }, Ymarker::kHidden},
        {"BreakYMarkerCommand", [](LayoutCommands& t, int16_t s) { return new BreakYMarkerCommand(&t.staff(), s); },
         [](LayoutCommands& t) -> uint16_t& { return t.staff().flags; }, Ymarker::kGroupStart},
        {"BreakLastGStaffCommand", [](LayoutCommands& t, int16_t s) { return new BreakLastGStaffCommand(&t.line(), s); },
         [](LayoutCommands& t) -> uint16_t& { return t.line().flags; }, GrandStaff::kBreakLast},
        {"BreakFirstGStaffCommand", [](LayoutCommands& t, int16_t s) { return new BreakFirstGStaffCommand(&t.line(), s); },
         [](LayoutCommands& t) -> uint16_t& { return t.line().flags; }, GrandStaff::kBreakFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto other = uint16_t(0x8000);
        c.word(*this) = other;
        LayoutFlagCommand* on = c.make(*this, 1);
        on->execute();
        EXPECT_EQ(c.word(*this), other | c.bit);
        EXPECT_EQ(on->state, 0);
        on->undo();
        EXPECT_EQ(c.word(*this), other);
        EXPECT_EQ(on->state, 1);
        on->release();

        c.word(*this) = uint16_t(other | c.bit);
        LayoutFlagCommand* off = c.make(*this, 0);
        off->execute();
        EXPECT_EQ(c.word(*this), other);
        off->undo();
        EXPECT_EQ(c.word(*this), other | c.bit);
        off->release();
    }
    EXPECT_EQ(view->heard.size(), 16u);
}

// The layout's tree and form: the layout uses what was installed, the tree's message names
// the tree now in the layout, and the command releases what it holds.
TEST_F(LayoutCommands, TheLayoutsTreeAndFormAreSwappedAndNamed)
{
    auto* layout = new MLayout;
    LayoutMarkerTree* before = layout->markerTree;
    auto* saved = new LayoutMarkerTree;
    auto* command = new SaveLayoutXY(layout, saved);
    saved->release();
    command->execute();
    EXPECT_EQ(layout->markerTree, saved);
    EXPECT_EQ(command->getTree(), before);
    command->undo();
    EXPECT_EQ(layout->markerTree, before);
    command->redo();
    EXPECT_EQ(layout->markerTree, saved);
    EXPECT_EQ(view->heard, std::vector<std::string>(3, ScoreViews::kSavedRestored));
    EXPECT_EQ(view->trees, (std::vector<CmObject*>{saved, before, saved}));

    ScLayoutForm* oldForm = layout->form;
    auto* form = new ScLayoutForm;
    auto* replace = new MReplaceLayoutCommand(layout, form);
    form->release();
    replace->execute();
    EXPECT_EQ(layout->form, form);
    replace->undo();
    EXPECT_EQ(layout->form, oldForm);
    EXPECT_EQ(view->heard.back(), LayoutCommand::kFormRestored);
    EXPECT_EQ(view->trees.back(), nullptr);

    // The copies hold references of their own (LeakSanitizer checks the counts).
    MCommand* copy = static_cast<MCommand*>(command->clone());
    command->release();
    replace->release();
    copy->undo();
    EXPECT_EQ(layout->markerTree, before);
    copy->release();
    layout->release();
}

// Every command is made by name with no target: it runs as nothing and tells nobody.
TEST_F(LayoutCommands, EveryCommandIsMadeByNameEmpty)
{
    for (const char* name : {"XmarkerData", "GStaffData", "GStaffYData", "YmarkerData", "HideYMarkerCommand",
                             "BreakYMarkerCommand", "BreakLastGStaffCommand", "BreakFirstGStaffCommand",
                             "MReplaceLayoutCommand", "SaveLayoutXY"}) {
        SCOPED_TRACE(name);
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isA("MCommand"));
        auto* command = static_cast<MCommand*>(made);
        EXPECT_FALSE(command->unite(command));
        command->execute();
        command->release();
    }
    EXPECT_TRUE(view->heard.empty());
}

// A command holding its marker's tree keeps it, so an undo after the layout dropped the
// tree changes an orphan.
TEST_F(LayoutCommands, AMarkerCommandOutlivesTheTreeItsLayoutDropped)
{
    Xmarker* orphan = &bar();
    const float x = orphan->x, width = orphan->width;
    ASSERT_NE(x, 1.0f);
    auto* command = new XmarkerData(orphan, 1.0f, 2.0f, tree);
    command->execute();
    EXPECT_EQ(orphan->x, 1.0f);
    EXPECT_EQ(orphan->width, 2.0f);
    tree->release();
    tree = new LayoutMarkerTree;
    command->undo();
    // The dropped tree's bar (alive in the command's hold) is back where it was, and the
    // layout's new tree was not touched.
    EXPECT_EQ(orphan->x, x);
    EXPECT_EQ(orphan->width, width);
    EXPECT_EQ(tree->firstSystem(), nullptr);
    command->release();
}

// Rescaling a line through a sink moves each bar and the indent by an undoable "Move Bars".
TEST_F(LayoutCommands, ScalingThroughASinkIsUndoable)
{
    tree->pageWidth = 1000.0f;
    line().indent = 40.0f;
    tree->spreadEvenly(line());
    tree->scaleSystem(line(), &frame, 1000.0f, true, 500.0f);
    EXPECT_EQ(frame.commandNames, std::vector<std::string>(5, LayoutCommand::kMoveBars));
    EXPECT_EQ(line().indent, 20.0f);
    EXPECT_EQ(line().lastBar->x, 360.0f);
    frame.undoAll();
    EXPECT_EQ(line().indent, 40.0f);
    EXPECT_EQ(line().lastBar->x, 720.0f);
    EXPECT_EQ(line().lastBar->width, 240.0f);
}

// Justifying shares what the bars exceed their natural widths by equally (a bar of width 0
// counts at its natural width), each bar starting where the one before ends, truncated.
TEST_F(LayoutCommands, JustifyingALineSharesItsExtraEqually)
{
    ScoreLayout& engine = score->layout;
    engine.tree = tree;
    tree->retain();
    struct Case {
        const char* name;
        std::vector<float> widths, natural;
        std::vector<float> x, width;
    } cases[] = {
        {"extra shared", {100, 150, 0, 250}, {90, 100, 75, 100}, {0, 142, 294, 421}, {142.5f, 152.5f, 127.5f, 152.5f}},
        {"no extra", {90, 100, 75, 100}, {90, 100, 75, 100}, {0, 90, 190, 265}, {90, 100, 75, 100}},
        {"narrower", {80, 80, 80, 80}, {100, 100, 100, 100}, {0, 80, 160, 240}, {80, 80, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t i = 0;
        LayoutMarkerTree::forEachBar(line(), [&](Xmarker& b) {
            b.width = c.widths[i];
            b.naturalWidth = c.natural[i++];
            b.flags |= Xmarker::kMeasured;
        });
        frame.commandNames.clear();
        ASSERT_TRUE(engine.justifySystem(line(), true, false, false));
        std::vector<float> xs, widths;
        LayoutMarkerTree::forEachBar(line(), [&](const Xmarker& b) {
            xs.push_back(b.x);
            widths.push_back(b.width);
        });
        EXPECT_EQ(xs, c.x);
        EXPECT_EQ(widths, c.width);
        EXPECT_FALSE(frame.commandNames.empty());
        // A line already justified makes no command.
        frame.commandNames.clear();
        ASSERT_TRUE(engine.justifySystem(line(), true, false, false));
        EXPECT_TRUE(frame.commandNames.empty());
    }
    // An unmeasured bar: nothing changes.
    line().lastBar->flags &= ~Xmarker::kMeasured;
    line().firstBar->width = 1.0f;
    EXPECT_FALSE(engine.justifySystem(line(), false, false, false));
    EXPECT_EQ(line().firstBar->width, 1.0f);
    frame.undoAll();
    EXPECT_EQ(line().firstBar->x, 0.0f);
    EXPECT_EQ(line().firstBar->width, 100.0f) << "the first justification's undo gives the first widths back";
}

} // namespace
} // namespace lumetra::test
