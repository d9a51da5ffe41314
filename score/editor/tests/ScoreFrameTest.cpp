// The score frame's side of the window: the commands of one gesture and their undo step, the
// grid snap, the context menu's zoom checks, the pages of page mode, the display filters and
// the controller's layer values.
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "editors/midi/MMidiEditController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "transport/TTime.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "model/commands/MCommand.h"
#include "score/elements/Note.h"
#include "score/model/AccidentalPass.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScoreFilters.h"
#include "score/ui/ScoreMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Log = std::vector<std::string>;

// A command that writes what is done to it into a log; `changes` says whether its execution
// changed the project (so that it is kept for undo).
class LogCommand : public MCommand {
public:
    LogCommand(Log& log, std::string name, bool changes = true) : log_(&log), name_(std::move(name)), changes_(changes) {}
    ~LogCommand() override { log_->push_back("~" + name_); }
    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    void execute() override
    {
        log_->push_back("x" + name_);
        setFlag(kChanged, changes_);
    }
    void undo() override { log_->push_back("u" + name_); }

private:
    Log* log_;
    std::string name_;
    bool changes_;
};

// A project of one MIDI part and the frame that shows it, with the status set as it starts.
class ScoreFrameTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        ScStatusSet::global().initDefaults();
        track = addTrack("Melody");
        // Enough bars for more than one page.
        part = addPart(track, 0, 1920 * kBars);
        for (int32_t bar = 0; bar < kBars; ++bar)
            addNote(part, bar * 1920, 480, 60 + bar % 12);
        items.setOwnershipMode(CmContainer::kModeShared);
        items.add(contextOf(track, part));
    }
    void TearDown() override
    {
        if (frame_)
            frame_->release();
        items.removeAll();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    ScoreFrame& shown()
    {
        if (!frame_)
            frame_ = new ScoreFrame(items, nullptr);
        return *frame_;
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }

    static constexpr int32_t kBars = 160;
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    CmArray items{0, 4};
    ScoreFrame* frame_ = nullptr;
    Log log;
};

// The window spells by the accidental settings' "Mode": by default a sharp holds to the end
// of its bar; with mode 1 every note shows its accidental again.
TEST_F(ScoreFrameTest, TheScoreSpellsByTheAccidentalSettingsMode)
{
    addNote(part, 480, 480, 61);
    addNote(part, 960, 480, 61);
    auto accidentals = [&] {
        shown().rebuild();
        std::vector<int> found;
        for (Voice* staff = shown().getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && (e->time == 480 || e->time == 960))
                    found.push_back(static_cast<Note*>(e)->accidental);
        return found;
    };
    EXPECT_EQ(accidentals(), (std::vector<int>{kAccSharp, kAccNone}));
    ScAccSet::global().mode = 1;
    EXPECT_EQ(accidentals(), (std::vector<int>{kAccSharp, kAccSharp}));
    ScAccSet::global().initDefaults();
}

TEST_F(ScoreFrameTest, PerformedCommandsBecomeOneUndoStepAndOnlyThoseThatChangedSomething)
{
    ASSERT_NE(root->getActionProcessor(), nullptr);
    const int32_t before = history().countUndoActions();
    EXPECT_FALSE(shown().addCommand(nullptr, "Nothing"));
    EXPECT_FALSE(shown().hasPendingCommands());
    // Not deferred: each runs at once; the one that changed nothing is gone at once.
    EXPECT_TRUE(shown().addCommand(new LogCommand(log, "1"), "Edit"));
    EXPECT_TRUE(shown().addCommand(new LogCommand(log, "still", false), "Edit"));
    EXPECT_TRUE(shown().addCommand(new LogCommand(log, "2"), "Edit"));
    EXPECT_EQ(log, (Log{"x1", "xstill", "~still", "x2"}));
    EXPECT_EQ(history().countUndoActions(), before) << "nothing is in the history before the commit";
    EXPECT_TRUE(shown().commitCommands());
    EXPECT_FALSE(shown().hasPendingCommands());
    EXPECT_EQ(history().countUndoActions(), before + 1);
    log.clear();
    history().undo();
    EXPECT_EQ(log, (Log{"u2", "u1"}));
    // A gesture of commands that changed nothing leaves the history alone.
    const int32_t after = history().countUndoActions();
    shown().addCommand(new LogCommand(log, "none", false), "Edit");
    EXPECT_FALSE(shown().commitCommands());
    EXPECT_EQ(history().countUndoActions(), after);
}

TEST_F(ScoreFrameTest, DeferredCommandsRunAtTheCommitInTheirOrderAsOneUndoStep)
{
    const int32_t before = history().countUndoActions();
    shown().setDeferExecution(ScoreFrame::kDeferExecution);
    for (const char* name : {"1", "2", "3"})
        shown().addCommand(new LogCommand(log, name), "Move");
    EXPECT_TRUE(log.empty()) << "deferred commands wait for the commit";
    EXPECT_FALSE(shown().commitCommands()) << "none had been performed before the commit";
    EXPECT_EQ(log, (Log{"x1", "x2", "x3"}));
    EXPECT_EQ(history().countUndoActions(), before + 1);
    log.clear();
    history().undo();
    EXPECT_EQ(log, (Log{"u3", "u2", "u1"}));
}

TEST_F(ScoreFrameTest, DiscardedCommandsAreReleasedAndNeverRegistered)
{
    const int32_t before = history().countUndoActions();
    shown().addCommand(new LogCommand(log, "done"), "Edit");
    shown().setDeferExecution(ScoreFrame::kDeferExecution);
    shown().addCommand(new LogCommand(log, "waiting"), "Edit");
    shown().discardCommands();
    EXPECT_EQ(log, (Log{"xdone", "~done", "~waiting"}));
    EXPECT_FALSE(shown().commitCommands());
    EXPECT_EQ(history().countUndoActions(), before);
}

TEST_F(ScoreFrameTest, SnappingStaysInsideTheBarThatHoldsThePosition)
{
    struct Case {
        int32_t position, barStart, numerator, denominator, grid, expected;
    };
    const Case cases[] = {
        {1000, 0, 4, 4, 480, 960},    // rounds down below half a grid
        {1200, 0, 4, 4, 480, 1440},   // half a grid rounds up
        {1199, 0, 4, 4, 480, 960},    // one below half
        {1900, 0, 4, 4, 480, 1920},   // to the bar's end, not past it
        {1430, 0, 3, 4, 480, 1440},   // a 3/4 bar ends at 1440
        {1199, 0, 3, 4, 800, 800},    // one below half of a grid that overruns the 3/4 bar
        {1200, 0, 3, 4, 800, 1440},   // the grid point 1600 lies past the bar: its end
        {2000, 1920, 3, 8, 480, 1920}, // from the bar's start
        {500, 0, 4, 0, 480, 480},     // no denominator: a whole note
        {1919, 0, 4, 0, 480, 1920},
        {700, 0, 4, 4, 1, 700},       // a grid of one tick
        {700, 0, 4, 4, 0, 700},       // no grid: unchanged
        {700, 0, 4, 4, -120, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScoreFrame::snapToGrid(c.position, c.barStart, c.numerator, c.denominator, c.grid), c.expected)
            << c.position << " in " << c.numerator << "/" << c.denominator << " grid " << c.grid;
    // The frame's own snap finds the bar in its score (4/4 from 0) and the setup's grid.
    const int32_t grid = ScoreFrame::getQuantizeTicks();
    ASSERT_GT(grid, 0);
    EXPECT_EQ(shown().snapPosition(1920 + grid / 2 + 1), 1920 + grid);
    EXPECT_EQ(shown().snapPosition(3839), 3840) << "never past the bar's end";
}

TEST_F(ScoreFrameTest, TheContextMenuChecksTheZoomOfPageModeAndTheEditModeScale)
{
    struct Case {
        int16_t numerator, denominator;
        int32_t percent;
    };
    const Case zooms[] = {{5, 16, 600}, {5, 64, 150}, {1, 8, 120}, {1, 15, 120}, {1, 16, 120}, {1, 17, 120}, {1, 32, 60}};
    for (const Case& c : zooms)
        EXPECT_EQ(ScoreFrame::zoomPercent(c.numerator, c.denominator), c.percent) << c.numerator << "/" << c.denominator;

    const auto checked = [](UMenu& menu) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < menu.countItems(); ++i)
            if (menu.getItem(i)->isChecked())
                names.push_back(menu.getItem(i)->getTitle());
        return names;
    };
    ScStatusSet::global().printMode = true;
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(score->pageMode());
    struct MenuCase {
        int16_t numerator, denominator;
        std::vector<std::string> checked;
    };
    const MenuCase pageCases[] = {{5, 16, {"PT", "600%"}}, {5, 64, {"PT"}}, {1, 16, {"PT", "120%"}}};
    for (const MenuCase& c : pageCases) {
        score->zoomNum = c.numerator;
        score->zoomDen = c.denominator;
        UMenu menu("Score");
        shown().buildContextMenu(menu);
        EXPECT_EQ(menu.countItems(), 4 + 1 + 8 + 1 + 2);
        EXPECT_EQ(checked(menu), c.checked) << c.numerator << "/" << c.denominator;
        // Every item is a command of the ruler category.
        auto* command = dynamic_cast<GCommand*>(menu.getItem(5)->getTarget());
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(std::string(command->getCategory().text()), ScoreMenu::kRulerCategory);
        EXPECT_EQ(std::string(command->getName().text()), "zoom600");
    }
}

TEST_F(ScoreFrameTest, TheEditModeMenuChecksTheScaleAndHideUnused)
{
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    ASSERT_FALSE(score->pageMode());
    struct Case {
        int16_t denominator;
        bool hide;
        std::vector<std::string> checked;
    };
    const Case cases[] = {{4, false, {"100%"}}, {5, true, {"80%", "Hide Unused"}}, {8, false, {"50%"}}, {16, false, {}}};
    for (const Case& c : cases) {
        score->zoomDen = c.denominator;
        shown().viewFlags = c.hide ? (shown().viewFlags | ScoreFrame::kHideUnused) : (shown().viewFlags & ~ScoreFrame::kHideUnused);
        UMenu menu("Score");
        shown().buildContextMenu(menu);
        std::vector<std::string> names;
        for (int32_t i = 0; i < menu.countItems(); ++i)
            if (menu.getItem(i)->isChecked())
                names.push_back(menu.getItem(i)->getTitle());
        EXPECT_EQ(names, c.checked) << c.denominator;
    }
}

TEST_F(ScoreFrameTest, ThePageValueFollowsThePagesAndTheShownPageIsNoMove)
{
    ScStatusSet::global().printMode = true;
    auto* page = new UIntValue(1, 1);
    shown().setPageValue(page);
    EXPECT_EQ(page->getOwner(), &shown());
    EXPECT_EQ(page->getValue(), 1);
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    const int32_t pages = std::max<int32_t>(score->layout.pageCount, 1);
    EXPECT_EQ(page->getMax(), pages);
    EXPECT_EQ(shown().goToPage(0), 0) << "the shown page";
    EXPECT_EQ(shown().goToPage(-1), 0);
    EXPECT_EQ(shown().goToPage(pages), 0) << "one past the last page";
    ASSERT_GT(pages, 1);
    EXPECT_EQ(shown().goToPage(pages - 1), 1);
    EXPECT_EQ(shown().getShownPage(), pages - 1);
    EXPECT_EQ(page->getValue(), pages);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(shown().goToPage(pages - 1), 0) << "the shown page";
    page->setValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(shown().getShownPage(), 0) << "the value moves the frame";
    EXPECT_GT(shown().pageTop(1), shown().pageTop(0));
    shown().setPageValue(nullptr);
    EXPECT_EQ(page->getOwner(), nullptr);
    page->release();
}

TEST_F(ScoreFrameTest, TheNineFiltersAreCommandsAndToggleTheirBit)
{
    ASSERT_TRUE(ScoreFilters::startup());
    struct Row {
        const char* key;
        const char* title;
        int16_t bit;
    };
    const Row rows[] = {
        {"barhandles", "Toggle Filter: Bar Handles", 9}, {"hidden notes", "Toggle Filter: Hidden Notes", 11},
        {"hide", "Toggle Filter: Hide", 3},              {"quant", "Toggle Filter: Quantize", 0},
        {"layout", "Toggle Filter: Layout Tool", 1},     {"group", "Toggle Filter: Grouping", 2},
        {"cut", "Toggle Filter: Cutflag", 8},            {"splitrest", "Toggle Filter: Split Rests", 5},
        {"stems", "Toggle Filter: Stems/Beams", 4},
    };
    ASSERT_EQ(ScoreFilters::count(), 9);
    GCommandManager& commands = GCommandManager::instance();
    GCommandCategory* category = commands.findCategory(ScoreFilters::kCategory);
    ASSERT_NE(category, nullptr);
    for (int32_t i = 0; i < 9; ++i) {
        const Row& row = rows[i];
        const ScFilterDescriptor* filter = ScoreFilters::at(i);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(std::string(filter->key.text()), row.key);
        EXPECT_EQ(filter->bit, row.bit);
        GCommand* command = commands.findCommand(ScoreFilters::kCategory, row.key);
        ASSERT_NE(command, nullptr) << row.key;
        EXPECT_EQ(std::string(command->getDisplayName().text()), row.title);
        // A fresh status set shows the bar handles only.
        EXPECT_EQ(ScoreFilters::isShown(*filter), row.bit == 9) << row.key;
        // Toggled twice, the word is as it was, and only its bit moved in between.
        const int16_t before = ScStatusSet::global().unvisible;
        EXPECT_EQ(ScoreFilters::toggle(*filter), row.bit != 9);
        EXPECT_EQ(uint16_t(ScStatusSet::global().unvisible ^ before), uint16_t(1u << row.bit));
        ScoreFilters::toggle(*filter);
        EXPECT_EQ(ScStatusSet::global().unvisible, before);
    }
    EXPECT_EQ(ScStatusSet::global().unvisible, 512);
    EXPECT_EQ(ScoreFilters::find("nothing"), nullptr);
    EXPECT_EQ(ScoreFilters::find(nullptr), nullptr);
    ScoreFilters::startup(); // again: still nine, no second command
    EXPECT_EQ(ScoreFilters::count(), 9);
}

TEST_F(ScoreFrameTest, TheControllersLayerValuesToggleTheirBitsAndTheSoloPlaysTheParts)
{
    auto* status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
    auto* controller = new ScoreEditController(items, status);
    ScStatusSet& set = ScStatusSet::global();
    const int8_t start = set.layer;
    // Tags 1, 2 and 4 toggle their bit on every change; twice restores the word.
    for (int32_t tag : {1, 2, 4}) {
        UIntValue value(0, 1);
        value.setOwner(controller, tag);
        controller->update(&value, 0);
        EXPECT_EQ(int8_t(set.layer ^ start), int8_t(tag));
        controller->update(&value, 0);
        EXPECT_EQ(set.layer, start);
    }
    // Tag 8 follows the value and plays the edited parts solo; tag 16 follows the value.
    UIntValue solo(0, 1);
    solo.setOwner(controller, ScoreEditController::kEditorSoloTag);
    solo.setValue(1);
    controller->update(&solo, 0);
    EXPECT_TRUE(set.layer & 0x8);
    EXPECT_TRUE(root->isEditorSolo());
    EXPECT_TRUE(controller->isSolo());
    solo.setValue(0);
    controller->update(&solo, 0);
    EXPECT_FALSE(set.layer & 0x8);
    EXPECT_FALSE(root->isEditorSolo());
    UIntValue feedback(0, 1);
    feedback.setOwner(controller, ScoreEditController::kFeedbackTag);
    feedback.setValue(1);
    controller->update(&feedback, 0);
    EXPECT_TRUE(set.layer & 0x10);
    feedback.setValue(0);
    controller->update(&feedback, 0);
    EXPECT_EQ(set.layer, start);
    // A value of another owner, or another tag, changes nothing.
    UIntValue other(0, 1);
    other.setOwner(controller, 32);
    controller->update(&other, 0);
    UIntValue stranger(0, 1);
    stranger.setOwner(nullptr, 1);
    controller->update(&stranger, 0);
    EXPECT_EQ(set.layer, start);
    controller->release();
    status->release();
}

TEST_F(ScoreFrameTest, TheStatusValuesKeepTheStepPositionWhileStepInputIsOffAndStoreTheirSwitches)
{
    ScStatusSet::global().layer = int8_t(ScStatusSet::global().layer | ScStatusValues::kAutoscrollLayerBit);
    auto* status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
    EXPECT_EQ(status->getAutoscrollValue()->getValue(), 1) << "from the status set's layer bit 64";
    EXPECT_EQ(status->getFlags(), ScStatusValues::kStatesPending) << "restored at the first activation, not now";
    // No frame yet: no step context.
    EXPECT_EQ(status->getStepContext(), nullptr);
    FMessage init(ScStatusValues::kFrameInitMessage);
    init.setObject("ScoreFrame", &shown(), 0);
    EXPECT_TRUE(status->handleMessage(&init));
    EXPECT_EQ(status->getScoreFrame(), &shown());
    // Step input is off: the position stays.
    TTime before;
    ASSERT_TRUE(status->getStepPosition(before));
    status->setStepPosition(TTime(gSecondsDomain, 3.0));
    TTime after;
    status->getStepPosition(after);
    EXPECT_EQ(after.convertInto(gSecondsDomain), before.convertInto(gSecondsDomain));
    // Scrolling while the transport is stopped leaves autoscroll on.
    for (const char* name : {"WillScroll", "HorizontalScroll", "VerticalScroll"}) {
        FMessage scroll(name);
        status->handleMessage(&scroll);
    }
    EXPECT_EQ(status->getAutoscrollValue()->getValue(), 1);
    EXPECT_FALSE(status->getFlags() & ScStatusValues::kAutoscrollStopped);
    // Going, the values write the autoscroll switch back and the aids' states.
    status->getAutoscrollValue()->setValue(0);
    status->frameGone(&shown());
    EXPECT_EQ(status->getScoreFrame(), nullptr);
    status->release();
    EXPECT_FALSE(ScStatusSet::global().layer & ScStatusValues::kAutoscrollLayerBit);
    FDefaults* section = FDefaultPool::getSection(MMidiEditController::kStepInputSection, 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt(MMidiEditController::kStepInputStatusKey), 0);
    EXPECT_EQ(section->getInt(MMidiEditController::kSelChangerStatusKey), 0);
}

}} // namespace
} // namespace lumetra
