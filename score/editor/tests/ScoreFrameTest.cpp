// The score frame's side of the window: the commands of one gesture and their undo step, the
// grid snap, the context menu's zoom checks, the pages of page mode, the display filters and
// the controller's layer values.
#include "score/editor/ScoreEditor.h"
#include "transport/values/TTimeValue.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreEditTools.h"
#include "ui/draw/UDrawPort.h"
#include "score/editor/ScoreFrameRecords.h"
#include "midi/setup/PMidiValues.h"
#include "score/editor/ScoreStepCursor.h"
#include "score/editor/UScoreView.h"
#include "ui/controls/UTextEdit.h"
#include "score/editor/tests/ScorePlacement.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "editors/midi/MMidiEditController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/commands/MCommand.h"
#include "score/elements/Note.h"
#include "score/model/AccidentalPass.h"
#include "score/model/BeamPass.h"
#include "score/elements/Chord.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/layout/AutoLayout.h"
#include "score/data/StaffSettings.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "score/settings/ScSettingsSets.h"
#include "platform/dialogs/Alerts.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScEventRef.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScoreFilters.h"
#include "score/ui/ScoreMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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

// The lines of the score, counted at their first staves.
int32_t systemsOf(const Score& score)
{
    int32_t systems = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        systems += staff == staff->systemFirst ? 1 : 0;
    return systems;
}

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
    // The first staff quantized to a grid of one tick, which no subdivision of a beat reaches
    // (a one-tick note there is a score error of code 0).
    static bool quantizeToOneTick(Score& score)
    {
        StaffQuantizeAttrib quantize;
        quantize.quantize.notes = quantize.quantize.rests = 0;
        MSetStaffParam* command = ScoreStaffAccess(score.context, 0).setQuantize(quantize);
        if (!command)
            return false;
        command->execute();
        command->release();
        return true;
    }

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

// The window's score reads the program's score switches, both halves of the word, as the
// settings hold them.
TEST_F(ScoreFrameTest, TheWindowsScoreReadsTheProgramsScoreSwitches)
{
    addNote(part, 480, 480, 61);
    shown().rebuild();
    ASSERT_NE(shown().getScore(), nullptr);
    const ScoreFrameState* mode = shown().getScore()->mode;
    ASSERT_NE(mode, nullptr);
    ScSetSwitches::global().initDefaults();
    EXPECT_EQ(mode->scoreSwitchWord(), 0x01000001u);
    for (const int32_t flags : {0x00020080, 0x00000004, 0}) {
        ScSetSwitches::global().flags = flags;
        EXPECT_EQ(mode->scoreSwitchWord(), uint32_t(flags));
        EXPECT_EQ(mode->scoreSwitches(), uint16_t(flags));
    }
    ScSetSwitches::global().initDefaults();
}

// The window keeps none of the status, beam, style, setup and accidental settings: each
// answer follows the program's record as it changes, from its default on.
TEST_F(ScoreFrameTest, TheWindowsScoreReadsTheProgramsStatusBeamStyleSetupAndAccidentalSettings)
{
    shown().rebuild();
    ASSERT_NE(shown().getScore(), nullptr);
    const ScoreFrameState* mode = shown().getScore()->mode;
    ASSERT_NE(mode, nullptr);
    ScStatusSet& status = ScStatusSet::global();
    ScBeamSet& beams = ScBeamSet::global();
    ScHWHStyleSet& style = ScHWHStyleSet::global();
    ScoreSetup& setup = ScoreSetup::global();
    ScAccSet& accidentals = ScAccSet::global();
    // The beam set's defaults keep the flag bits they do not name.
    auto resetDefaults = [&] {
        beams.flags = 0;
        for (CmObject* set : {static_cast<CmObject*>(&status), static_cast<CmObject*>(&beams),
                              static_cast<CmObject*>(&style), static_cast<CmObject*>(&setup),
                              static_cast<CmObject*>(&accidentals)})
            set->initDefaults();
    };
    resetDefaults();
    // The defaults: the bar handles shown, marked notes left out; flatter brackets among the
    // beam bits; no style bit; the setup's options without the pitch entry bit; accidentals
    // held to the bar's end.
    EXPECT_EQ(mode->statusFlags(), 512);
    EXPECT_FALSE(mode->statusFlags() & ScoreFrameState::kStatusShowsMarked);
    EXPECT_EQ(mode->beamSetFlags(), 0x38);
    EXPECT_TRUE(mode->beamSetFlags() & ScoreFrameState::kBeamSetFlatterBrackets);
    EXPECT_EQ(mode->styleSwitches(), 0);
    EXPECT_EQ(mode->scoreSetupOptions(), 0x3401);
    EXPECT_FALSE(mode->scoreSetupOptions() & ScoreFrameState::kSetupHalfStepsWithControl);
    EXPECT_EQ(mode->accidentalMode(), 2);
    // Whole words, the sign bit included, reach the window unchanged.
    struct Case {
        int16_t unvisible;
        int16_t beamFlags;
        int16_t styleFlags;
        int32_t options;
        int8_t accidentalMode;
    };
    const Case cases[] = {{0x0800, 0x0020, 0x0010, 0x0020, 0},
                          {0, 0, 0x0040, 0x0140, 3},
                          {int16_t(0x8000), int16_t(0xFFFF), int16_t(0x8001), int32_t(0x80000020), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unvisible);
        status.unvisible = c.unvisible;
        beams.flags = c.beamFlags;
        style.flags = c.styleFlags;
        setup.options = c.options;
        accidentals.mode = c.accidentalMode;
        EXPECT_EQ(mode->statusFlags(), c.unvisible);
        EXPECT_EQ(mode->beamSetFlags(), uint16_t(c.beamFlags));
        EXPECT_EQ(mode->styleSwitches(), uint16_t(c.styleFlags));
        EXPECT_EQ(mode->scoreSetupOptions(), c.options);
        EXPECT_EQ(mode->accidentalMode(), c.accidentalMode);
    }
    resetDefaults();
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
    const int32_t firstEnd = score->shownEnd;
    EXPECT_EQ(shown().goToPage(pages - 1), 1);
    EXPECT_EQ(shown().getShownPage(), pages - 1);
    EXPECT_EQ(page->getValue(), pages);
    // The last page alone: from its first line to the score's end.
    int32_t start = 0, end = 0;
    ASSERT_TRUE(score->layout.pageRange(pages - 1, start, end));
    EXPECT_EQ(score->currentPage, pages - 1);
    EXPECT_EQ(score->shownStart, start);
    EXPECT_GE(start, firstEnd);
    EXPECT_EQ(score->shownEnd, score->rangeEnd);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(shown().goToPage(pages - 1), 0) << "the shown page";
    page->setValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(shown().getShownPage(), 0) << "the value moves the frame";
    EXPECT_EQ(score->shownStart, score->rangeStart);
    EXPECT_EQ(score->shownEnd, firstEnd);
    shown().setPageValue(nullptr);
    EXPECT_EQ(page->getOwner(), nullptr);
    page->release();
}

TEST_F(ScoreFrameTest, TheTenFiltersAreCommandsAndToggleTheirBit)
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
        {"stems", "Toggle Filter: Stems/Beams", 4},      {"markers", "Toggle Filter: Markers", 12},
    };
    ASSERT_EQ(ScoreFilters::count(), 10);
    GCommandManager& commands = GCommandManager::instance();
    GCommandCategory* category = commands.findCategory(ScoreFilters::kCategory);
    ASSERT_NE(category, nullptr);
    for (int32_t i = 0; i < 10; ++i) {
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
    ScoreFilters::startup(); // again: still ten, no second command
    EXPECT_EQ(ScoreFilters::count(), 10);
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

// The position field left of the horizontal bar is there only with its feature bit, in both
// modes; it shows the status values' time and stays at the pane's bottom left.
TEST_F(ScoreFrameTest, ThePanesPositionFieldIsThereOnlyWithItsFeatureBit)
{
    ScFeatures& features = ScFeatures::global();
    const int32_t mask = features.mask;
    ScStatusSet& set = ScStatusSet::global();
    const int8_t printMode = set.printMode;
    for (const bool on : {false, true}) {
        for (const int8_t page : {int8_t(0), int8_t(1)}) {
            SCOPED_TRACE(testing::Message() << "bit " << on << " page mode " << int(page));
            features.mask = on ? (mask | 0x8) : (mask & ~0x8);
            set.printMode = page;
            auto* status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
            auto* controller = new ScoreEditController(items, status);
            UView* frame = controller->createFrame(URect(0, 0, 800, 600));
            CmArray fields(0, 4);
            fields.setOwnershipMode(CmContainer::kModeShared);
            frame->collectViews("UTextEdit", fields);
            UTextEdit* field = nullptr;
            for (int32_t i = 0; i < fields.getCount(); ++i)
                if (static_cast<UView*>(fields.at(i))->getName().compare(ScoreEditController::kPositionFieldName) == 0)
                    field = static_cast<UTextEdit*>(fields.at(i));
            EXPECT_EQ(ScoreEditController::positionFieldWidth(), on ? 80 : 0);
            if (on) {
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->getValue(), status->getTimeValue());
                EXPECT_EQ(field->getFrame().getWidth(), 80);
                EXPECT_EQ(field->getFrame().left, 0);
                EXPECT_EQ(field->getSizeMode(), UView::kAttachLeft | UView::kAttachBottom);
                // Its bottom is the pane's: the field stands in the bar's row.
                EXPECT_EQ(field->getFrame().bottom, field->getParent()->getFrame().getHeight());
            } else {
                EXPECT_EQ(field, nullptr);
            }
            fields.removeAll();
            frame->release();
            controller->release();
            status->release();
        }
    }
    features.mask = mask;
    set.printMode = printMode;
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
    EXPECT_EQ(status->getPositionValue()->getTime().convertInto(gSecondsDomain), 0.0) << "not even the display";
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

// The window's voice value starts at the status set's voice, held to 0..8; the frame shown
// owns it, and a change of it is the status set's voice.
TEST_F(ScoreFrameTest, TheVoiceValueStartsAtTheStatusSetsVoiceAndTheFrameStoresAChangeBack)
{
    struct Case {
        int8_t stored;
        int32_t shown;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{7, 7}, Case{8, 8}, Case{9, 8}}) {
        ScStatusSet::global().voice = c.stored;
        auto* status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
        EXPECT_EQ(status->getVoiceValue()->getValue(), c.shown) << int(c.stored);
        status->release();
    }
    ScStatusSet::global().voice = 0;
    auto* status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, status, true);
    EXPECT_EQ(status->getVoiceValue()->getOwner(), view->getScoreFrame());
    status->getVoiceValue()->changeValue(5);
    EXPECT_EQ(ScStatusSet::global().voice, 5);
    view->release();
    EXPECT_EQ(status->getVoiceValue()->getOwner(), nullptr) << "the frame gone";
    status->release();
}

// The view's draw port is one object shared by nested holders: the first lock makes it, the
// others retain it and the last unlock destroys it; a frame without its view has none, and a
// view outside a window has no scroll bars.
TEST_F(ScoreFrameTest, TheSharedDrawPortLivesFromTheFirstLockToTheLastUnlock)
{
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    ScoreFrame* frame = view->getScoreFrame();
    EXPECT_EQ(frame->drawPort(), nullptr);
    frame->unlockDrawPort(); // nothing locked: nothing happens
    UDrawPort* first = frame->lockDrawPort();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getRetainCount(), 1);
    EXPECT_EQ(frame->lockDrawPort(), first) << "a nested lock shares it";
    EXPECT_EQ(first->getRetainCount(), 2);
    frame->unlockDrawPort();
    EXPECT_EQ(frame->drawPort(), first) << "the outer holder still draws with it";
    EXPECT_EQ(first->getRetainCount(), 1);
    frame->unlockDrawPort();
    EXPECT_EQ(frame->drawPort(), nullptr);
    // A new lock makes a new port.
    UDrawPort* again = frame->lockDrawPort();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getRetainCount(), 1);
    frame->unlockDrawPort();
    EXPECT_EQ(frame->drawPort(), nullptr);
    EXPECT_EQ(frame->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(frame->getHorizontalScrollBar(), nullptr);
    frame->retain();
    view->release();
    frame->detach();
    EXPECT_EQ(frame->lockDrawPort(), nullptr) << "no view to draw on";
    frame->release();
}

// The context menu's probe press runs as the probe tool, whatever tool is current: the note
// tool inserts nothing on empty space, the eraser takes no note away, and the tool is the one
// before afterwards. A note takes the press (its own menu), empty space answers no hit.
TEST_F(ScoreFrameTest, AProbeClickRunsAsTheProbeToolAndKeepsTheCurrentTool)
{
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    ScoreFrame& frame = *view->getScoreFrame();
    El* first = nullptr;
    for (El* e = frame.getScore()->firstStaff->firstElement(); e && !e->isListEnd() && !first; e = e->next)
        first = e->getKind() == kElNote ? e : nullptr;
    ASSERT_NE(first, nullptr);
    const URect head = UScoreView::noteRect(first);
    const UPoint onNote((head.left + head.right) / 2, (head.top + head.bottom) / 2);
    const UPoint below(onNote.x, 590);
    ASSERT_EQ(view->noteAt(onNote), first);
    ASSERT_EQ(view->noteAt(below), nullptr);
    const int32_t events = part->getNode()->getEventCount();
    for (const int16_t tool : {ScoreEditTools::kNote, ScoreEditTools::kErase, ScoreEditTools::kSelect})
        for (const UPoint& at : {onNote, below}) {
            frame.setTool(tool);
            frame.flags2 |= ScoreFrameState::kStaffChanged; // a mark left over is cleared first
            EXPECT_EQ(frame.probeClick(at), at.y == onNote.y) << "tool " << tool << " at y " << at.y;
            EXPECT_EQ(frame.currentTool(), tool);
            EXPECT_EQ(part->getNode()->getEventCount(), events) << "tool " << tool << " at y " << at.y;
        }
    view->release();
}

// The values the status values hold for the score start and stay in their ranges; the status
// text is their position and pitch as they show, made again only when one of its three keys
// changes; without a window's frame it is empty.
TEST_F(ScoreFrameTest, TheStatusTextShowsThePositionAndPitchAndKnowsWhenItsKeysChange)
{
    auto* status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
    // The values the score fills: their starts and their bounds.
    struct Held {
        UValue* value;
        int32_t start, min, max;
    } held[] = {{status->getPitchValue(), 0, 0, 127}, {status->getCountValue(), 0, 0, INT32_MAX},
                {status->getLinesValue(), 4, 1, 20}};
    for (const Held& h : held) {
        EXPECT_EQ(h.value->getValue(), h.start);
        for (const int32_t at : {h.min, h.max}) {
            h.value->setValue(at);
            EXPECT_EQ(h.value->getValue(), at);
        }
        h.value->setValue(h.max - 1);
        EXPECT_EQ(h.value->getValue(), h.max - 1);
        h.value->setValue(h.min + 1);
        EXPECT_EQ(h.value->getValue(), h.min + 1);
        if (h.max < INT32_MAX) {
            h.value->setValue(h.max + 1);
            EXPECT_EQ(h.value->getValue(), h.max) << "held to its range";
        }
        h.value->setValue(h.min - 1);
        EXPECT_EQ(h.value->getValue(), h.min) << "held to its range";
    }
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, status, true);
    status->getPitchValue()->setValue(60);
    CmStr position, pitch;
    status->getPositionValue()->getString(position);
    status->getPitchValue()->getString(pitch);
    ScoreStatusText text;
    text.set(view->getScoreFrame()->getScore(), 1, 2, 3);
    EXPECT_EQ(std::string(text.text().text()), std::string(position.text()) + ", " + pitch.text());
    EXPECT_FALSE(std::string(pitch.text()).empty());
    struct Case {
        int32_t a, b, c;
        bool differs;
    } cases[] = {{1, 2, 3, false}, {0, 2, 3, true}, {1, 1, 3, true}, {1, 2, 4, true}};
    for (const Case& c : cases)
        EXPECT_EQ(text.differs(c.a, c.b, c.c), c.differs) << c.a << " " << c.b << " " << c.c;
    text.set(shown().getScore(), 1, 2, 3);
    EXPECT_STREQ(text.text().text(), "") << "a frame without a window";
    view->release();
    status->release();
}

// An edit's change extent: empty after a reset; the first rectangle is taken as it is (the
// empty left edge never joins in), each later one joined.
TEST_F(ScoreFrameTest, TheChangeExtentTakesItsFirstRectangleAndJoinsTheNext)
{
    ScoreChangeExtent extent;
    EXPECT_EQ(extent.smallest, INT32_MAX);
    EXPECT_EQ(extent.largest, INT32_MIN);
    EXPECT_FALSE(extent.hasRect());
    extent.extend(URect(100, 50, 120, 60));
    EXPECT_EQ(extent.rect, URect(100, 50, 120, 60));
    extent.extend(URect(10, 55, 20, 80));
    EXPECT_EQ(extent.rect, URect(10, 50, 120, 80));
    extent.smallest = 3;
    extent.reset();
    EXPECT_FALSE(extent.hasRect());
    EXPECT_EQ(extent.smallest, INT32_MAX);
}

TEST_F(ScoreFrameTest, EveryZoomItemsPercentReadsBackAsItselfAndOutOfRangePercentsAreClamped)
{
    struct Case {
        int32_t percent;
        int32_t readBack;
    };
    const Case cases[] = {{600, 600}, {400, 400}, {300, 300}, {200, 200}, {120, 120}, {100, 100}, {75, 75},
                          {50, 50},   {1, 1},     {0, 1},     {-5, 1},    {32767, 32767}, {32768, 32767}};
    for (const Case& c : cases) {
        int16_t num = 0, den = 0;
        ScoreFrame::zoomForPercent(c.percent, num, den);
        EXPECT_GT(num, 0) << c.percent;
        EXPECT_EQ(den % 16, 0) << c.percent << ": " << num << "/" << den;
        EXPECT_EQ(ScoreFrame::zoomPercent(num, den), c.readBack) << c.percent << ": " << num << "/" << den;
    }
}

TEST_F(ScoreFrameTest, TheZoomItemsScaleTheScoreOfTheirModeOnly)
{
    // Edit mode: the three scales and "Hide Unused"; the page items are not its own.
    struct EditCase {
        const char* name;
        int16_t denominator;
    };
    for (const EditCase& c : {EditCase{"edmode zoom80", 5}, EditCase{"edmode zoom50", 8}, EditCase{"edmode zoom100", 4}}) {
        EXPECT_TRUE(shown().performViewCommand(c.name)) << c.name;
        ASSERT_NE(shown().getScore(), nullptr);
        EXPECT_EQ(shown().getScore()->zoomDen, c.denominator) << c.name << ": the new score has the scale";
        EXPECT_EQ(shown().getScore()->zoomNum, 1);
    }
    for (const char* name : std::initializer_list<const char*>{"zoom50", "fitWidth", "rulerPT", "zoom", "zoom60", nullptr})
        EXPECT_FALSE(shown().performViewCommand(name)) << (name ? name : "none");
    EXPECT_EQ(shown().getScore()->zoomDen, 4);

    ScStatusSet::global().printMode = true;
    frame_->release();
    frame_ = nullptr;
    ASSERT_TRUE(shown().getScore()->pageMode());
    EXPECT_EQ(ScoreFrame::zoomPercent(shown().getScore()->zoomNum, shown().getScore()->zoomDen), 120)
        << "a fresh page-mode frame";
    for (int32_t percent : {600, 75, 50, 100}) {
        const std::string name = "zoom" + std::to_string(percent);
        EXPECT_TRUE(shown().performViewCommand(name.c_str())) << name;
        EXPECT_EQ(ScoreFrame::zoomPercent(shown().getScore()->zoomNum, shown().getScore()->zoomDen), percent);
        UMenu menu("Score");
        shown().buildContextMenu(menu);
        int32_t checks = 0;
        for (int32_t i = 0; i < menu.countItems(); ++i)
            if (menu.getItem(i)->isChecked() && std::string(menu.getItem(i)->getTitle()) == std::to_string(percent) + "%")
                ++checks;
        EXPECT_EQ(checks, 1) << name << " is checked in the menu";
    }
    EXPECT_FALSE(shown().performViewCommand("edmode zoom80"));
    EXPECT_FALSE(shown().performViewCommand("edmode hide"));
    // Without a view there is no area to fit.
    EXPECT_FALSE(shown().performViewCommand("fitPage"));
}

TEST_F(ScoreFrameTest, HideUnusedLeavesOutThePartsWithoutNotesUnlessNoneHasOne)
{
    MMidiTrackEvent* empty = addTrack("Empty");
    MMidiPartEvent* nothing = addPart(empty, 0, 1920);
    items.add(contextOf(empty, nothing));
    const auto tracksShown = [this] {
        std::vector<int32_t> tracks;
        for (Voice* staff = shown().getScore()->firstStaff; staff; staff = staff->nextStaff)
            if (std::find(tracks.begin(), tracks.end(), staff->trackIndex) == tracks.end())
                tracks.push_back(staff->trackIndex);
        return tracks.size();
    };
    EXPECT_EQ(tracksShown(), 2u);
    EXPECT_TRUE(shown().performViewCommand("edmode hide"));
    EXPECT_TRUE(shown().viewFlags & ScoreFrame::kHideUnused);
    EXPECT_EQ(tracksShown(), 1u) << "the empty part is left out";
    EXPECT_TRUE(shown().performViewCommand("edmode hide"));
    EXPECT_EQ(tracksShown(), 2u);
    // Only empty parts: they stay.
    frame_->release();
    frame_ = nullptr;
    items.removeAll();
    items.add(contextOf(empty, nothing));
    shown().viewFlags |= ScoreFrame::kHideUnused;
    shown().rebuild();
    EXPECT_EQ(tracksShown(), 1u);
}

TEST_F(ScoreFrameTest, TheArrowsStepTheSelectionThroughTheNotesAcrossTheLines)
{
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    // The bars' notes by their starts, as the selection shows them.
    const auto selectedBars = [&] {
        std::vector<int32_t> bars;
        for (Voice* staff = shown().getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && e->isSelected() && e->getEventRef())
                    bars.push_back(int32_t(e->getEventRef()->getEvent()->getStart()) / 1920);
        return bars;
    };
    const auto noteOfBar = [&](int32_t bar) -> El* {
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && e->getEventRef() && int32_t(e->getEventRef()->getEvent()->getStart()) == bar * 1920)
                    return e;
        return nullptr;
    };
    ASSERT_GT(systemsOf(*score), 1);
    El* first = noteOfBar(0);
    ASSERT_NE(first, nullptr);
    score->setSelected(first, first->getStaff(), true);
    score->setCurrentStaff(first->getStaff(), false);
    // On past the first line's end, one note at a time.
    for (int32_t bar = 1; bar <= 6; ++bar) {
        ASSERT_TRUE(shown().selectNext(true, false)) << bar;
        EXPECT_EQ(selectedBars(), std::vector<int32_t>{bar});
        EXPECT_EQ(score->currentStaff, noteOfBar(bar)->getStaff());
    }
    EXPECT_TRUE(shown().selectNext(true, true)) << "Shift adds the next";
    EXPECT_EQ(selectedBars(), (std::vector<int32_t>{6, 7}));
    // Back over the line's start.
    score->deselectAll(false);
    score->setSelected(noteOfBar(4), noteOfBar(4)->getStaff(), true);
    score->setCurrentStaff(noteOfBar(4)->getStaff(), false);
    EXPECT_TRUE(shown().selectNext(false, false));
    EXPECT_EQ(selectedBars(), std::vector<int32_t>{3});
    // No note before the first or after the last: the selection stays.
    for (auto [bar, forward] : {std::pair{0, false}, std::pair{kBars - 1, true}}) {
        score->deselectAll(false);
        El* at = noteOfBar(bar);
        ASSERT_NE(at, nullptr) << bar;
        score->setSelected(at, at->getStaff(), true);
        score->setCurrentStaff(at->getStaff(), false);
        EXPECT_FALSE(shown().selectNext(forward, false)) << bar;
        EXPECT_EQ(selectedBars(), std::vector<int32_t>{bar});
    }
}

// "Set Insert Length" from the MIDI setup's quantize, over the default quantize presets.
class ScoreInsertLengthTest : public ScoreFrameTest {
protected:
    void SetUp() override
    {
        ScoreFrameTest::SetUp();
        FPresetPool::resetForTesting();
        PMidiSetup::resetForTesting();
        status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
    }
    void TearDown() override
    {
        status->release();
        PMidiSetup::resetForTesting();
        FPresetPool::resetForTesting();
        ScoreFrameTest::TearDown();
    }
    void setQuantize(int16_t grid, int16_t type) { PMidiSetup::get().makeCurrentQuantize(MGridQuantize(grid, type)); }
    std::pair<int16_t, int16_t> quantize() const
    {
        auto* grid = dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize());
        return grid ? std::pair{grid->getGrid(), grid->getType()} : std::pair<int16_t, int16_t>{-1, -1};
    }
    ScStatusValues* status = nullptr;
};

TEST_F(ScoreInsertLengthTest, TheNameChoosesTheQuantizePresetOfItsValueAndKind)
{
    constexpr int16_t S = MGridQuantize::kStraight, T = MGridQuantize::kTriplet, D = MGridQuantize::kDotted;
    struct Case {
        int16_t grid, type;
        const char* name;
        int16_t wantGrid, wantType;
    };
    const Case cases[] = {
        {4, S, "T", 4, T},   {4, T, "T", 4, S},  // triplet toggles
        {4, T, ".", 4, D},   {4, D, ".", 4, S},  // dotted after triplet is dotted, twice plain
        {4, S, "8", 3, S},   {3, T, "16", 4, T}, // a value keeps the kind
        {4, S, "1", 0, S},   {4, S, "64", 6, S}, // the first and last of the presets
        {4, S, "128", 4, S},                     // 1/128 has no preset: the quantize stays
        {4, T, "1", 4, T},                       // nor a whole triplet
        {4, S, "256", 4, S}, {4, S, "", 4, S},   // no such value
    };
    for (const Case& c : cases) {
        setQuantize(c.grid, c.type);
        EXPECT_TRUE(ScoreEditController::setInsertLength(*status, c.name));
        EXPECT_EQ(quantize(), (std::pair{c.wantGrid, c.wantType})) << c.grid << "/" << c.type << " " << c.name;
        EXPECT_EQ(status->getInsertLengthValue()->getValue(), 0);
    }
}

TEST_F(ScoreInsertLengthTest, AnInsertLengthOfItsOwnTakesTheValueAndLeavesTheQuantize)
{
    setQuantize(4, MGridQuantize::kStraight);
    status->getInsertLengthValue()->setValue(2); // 1/2
    ASSERT_TRUE(ScoreEditController::setInsertLength(*status, "8"));
    EXPECT_EQ(status->getInsertLengthValue()->getValue(), 4) << "1/8";
    EXPECT_EQ(quantize(), (std::pair<int16_t, int16_t>{4, MGridQuantize::kStraight}));
    // Not a grid: nothing happens.
    MQuantizePattern pattern;
    PMidiSetup::get().makeCurrentQuantize(pattern);
    EXPECT_FALSE(ScoreEditController::setInsertLength(*status, "16"));
    EXPECT_EQ(status->getInsertLengthValue()->getValue(), 4);
    // The insert length goes back to the status set with the values.
    status->release();
    EXPECT_EQ(ScStatusSet::global().snap, 4);
    status = new ScStatusValues(static_cast<MContext*>(items.at(0)));
    EXPECT_EQ(status->getInsertLengthValue()->getValue(), 4);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The notes of the shown score whose events start at the ticks, in staff order.
std::vector<El*> notesAt(Score& score, std::initializer_list<int32_t> ticks)
{
    std::vector<El*> found;
    for (int32_t tick : ticks)
        for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && e->getEventRef() && e->getEventRef()->getEvent() &&
                    int32_t(e->getEventRef()->getEvent()->getStart()) == tick)
                    found.push_back(e);
    return found;
}

TEST_F(ScoreFrameTest, TheScoresUpdatesGoThroughTheEngineAndARangeItCannotBuildInPlaceMakesTheScoreOnce)
{
    Score* before = shown().getScore();
    ASSERT_NE(before, nullptr);
    // (A score made anew may sit where the freed one did: the frame's count tells them apart.)
    const int32_t made = shown().scoresMade();
    ScMask mask;
    mask.score = before;
    mask.setStaff(before->firstStaff->trackIndex);
    mask.from = 1920;
    mask.to = 2400;
    // A re-spacing of one bar keeps the score.
    shown().applyUpdate(mask, false);
    EXPECT_EQ(shown().scoresMade(), made);
    EXPECT_EQ(shown().updateEngine().statistics().inPlace, 1);
    // Building staves again over two lines is the whole score's build (a new score), once, on
    // the idle pass (the request may come from inside the score).
    ASSERT_NE(before->firstStaff->systemLast->nextStaff, nullptr);
    mask.to = before->firstStaff->end + 480;
    shown().applyUpdate(mask, true);
    EXPECT_EQ(shown().scoresMade(), made);
    EXPECT_TRUE(shown().rebuildPending());
    shown().runPendingRebuild();
    EXPECT_EQ(shown().scoresMade(), made + 1);
    EXPECT_EQ(shown().updateEngine().statistics().full, 1);
    // A change posted while a command runs waits for the flush.
    Score* now = shown().getScore();
    mask.score = now;
    mask.rebuild = 1;
    mask.kind = ScMask::kEventsChanged;
    shown().postUpdate(mask);
    EXPECT_TRUE(shown().updatePending());
    EXPECT_EQ(shown().scoresMade(), made + 1);
    shown().flushPendingUpdate();
    EXPECT_FALSE(shown().updatePending());
    shown().runPendingRebuild();
    EXPECT_EQ(shown().scoresMade(), made + 2);
    EXPECT_EQ(shown().updateEngine().statistics().full, 2);
    // Whole-score requests rebuild; a detached frame does nothing more.
    shown().rebuildScore(nullptr);
    EXPECT_EQ(shown().updateEngine().statistics().full, 3);
    shown().runPendingRebuild();
    shown().detach();
    shown().rebuildScore(nullptr);
    shown().postUpdate(mask);
    EXPECT_FALSE(shown().updatePending());
    EXPECT_EQ(shown().updateEngine().statistics().full, 3);
}

TEST_F(ScoreFrameTest, AOneBarEditIsBuiltInPlaceAsTheWholeBuildMakesItOrTheScoreIsMadeAnew)
{
    // A bar of its own to edit: a quarter and a half.
    auto* first = static_cast<MMidiNote*>(addNote(part, 5 * 1920 + 480, 480, 64));
    addNote(part, 5 * 1920 + 960, 960, 67);
    struct Case {
        const char* what;
        void (*edit)(MMidiNote*);
        bool mustStayInPlace;
    } cases[] = {
        // The bar measures as before: its line keeps its fill.
        {"nothing", [](MMidiNote*) {}, true},
        {"a sharp", [](MMidiNote* n) { n->setKey(66); }, false},
        {"longer", [](MMidiNote* n) { n->setLength(960); }, false},
        {"an eighth later", [](MMidiNote* n) { n->setStart(n->getStart() + 240); }, false},
        {"an octave down", [](MMidiNote* n) { n->setKey(52); }, false},
    };
    for (const Case& c : cases) {
        shown().rebuild();
        Score* score = shown().getScore();
        c.edit(first);
        ScMask mask;
        mask.score = score;
        mask.setStaff(score->firstStaff->trackIndex);
        mask.from = 5 * 1920 + 480;
        mask.to = 5 * 1920 + 1440;
        const int32_t full = shown().updateEngine().statistics().full;
        const int32_t made = shown().scoresMade();
        shown().applyUpdate(mask, true);
        // A bar measured wider or narrower than before refills its line: the whole score is
        // made on the idle pass instead.
        if (shown().rebuildPending()) {
            EXPECT_FALSE(c.mustStayInPlace) << c.what;
            EXPECT_EQ(shown().scoresMade(), made) << c.what;
            shown().runPendingRebuild();
            EXPECT_EQ(shown().scoresMade(), made + 1) << c.what;
            continue;
        }
        EXPECT_EQ(shown().updateEngine().statistics().full, full) << c.what;
        ASSERT_EQ(shown().scoresMade(), made) << c.what;
        const std::vector<std::string> inPlace = test::placed(*score);
        shown().rebuild();
        EXPECT_EQ(test::firstDifference(inPlace, test::placed(*shown().getScore())), "") << c.what;
    }
}

// A mark at a line's first tick stands once after a range from that tick is built again: the
// build makes it again from its event, so the range may not keep the one it had.
TEST_F(ScoreFrameTest, AMarkAtALinesFirstTickStandsOnceAfterTheRangeIsBuiltAgain)
{
    shown().rebuild();
    Voice* second = shown().getScore()->firstStaff->nextStaff;
    ASSERT_NE(second, nullptr);
    const int32_t lineStart = second->time;
    ASSERT_GT(lineStart, 0);
    auto* text = new ScTextAttrib();
    text->style.text = "dolce";
    auto* event = new MScoreEvent();
    event->setKind(MScoreEvent::kText);
    event->setStart(lineStart);
    setScoreAttributes(event, text);
    text->release();
    part->getNode()->addEvent(event);
    const auto marksAtLineStart = [&] {
        int32_t marks = 0;
        for (Voice* staff = shown().getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                marks += e->getKind() == kElScTextEl && e->time == lineStart;
        return marks;
    };
    shown().rebuild();
    ASSERT_EQ(marksAtLineStart(), 1);
    Score* score = shown().getScore();
    ScMask mask;
    mask.score = score;
    mask.setStaff(score->firstStaff->trackIndex);
    mask.from = lineStart;
    mask.to = lineStart + 480;
    shown().applyUpdate(mask, true);
    if (shown().rebuildPending())
        shown().runPendingRebuild();
    EXPECT_EQ(marksAtLineStart(), 1);
    const std::vector<std::string> updated = test::placed(*shown().getScore());
    shown().rebuild();
    EXPECT_EQ(test::firstDifference(updated, test::placed(*shown().getScore())), "");
}

// Before a range is built again, every mark the track's note events held from an earlier
// range is cleared, and each note taken out of the range marks its event: a plain note 1, a
// tie continuation 2, and 4 when it was tied on past the range's end and its event lasts on.
TEST_F(ScoreFrameTest, ARangeBuiltAgainMarksTheNotesItTakesOutAndClearsTheMarksLeftBefore)
{
    constexpr int32_t kAll = kScoreFlagRemoved | kScoreFlagRemovedContinuation | kScoreFlagTiedOn;
    constexpr int32_t bar = 1920, kOther = 8;
    // A whole note from beat 3 of bar 1: a half tied to a half in bar 2.
    MEvent* tied = addNote(part, bar + 960, bar, 72);
    MContext* context = static_cast<MContext*>(items.at(0));
    auto noteAt = [&](int32_t tick) {
        for (int32_t e = 0; e < part->getNode()->getEventCount(); ++e)
            if (MEvent* event = part->getNode()->getEvent(e); event != tied && ScoreContext::eventStart(*context, event) == tick)
                return event;
        return static_cast<MEvent*>(nullptr);
    };
    auto marks = [&](MEvent* event) {
        const ScEventRef ref(event, context);
        int32_t found = 0;
        for (const int32_t bit : {1, 2, 4, 8})
            found |= ref.getFlags(bit) ? bit : 0;
        return found;
    };
    MEvent* later = noteAt(20 * bar);
    ASSERT_NE(later, nullptr);
    struct Case {
        const char* what;
        int32_t from, to;
        uint16_t flags;
        int32_t tiedMarks, secondBarsMarks;
    } cases[] = {
        {"to the bar line the tie crosses", bar, 2 * bar, ScoreBuilder::kFullRebuild | ScoreBuilder::kEventsChanged, 1 | 4, 0},
        {"one before it", bar, 2 * bar - 1, ScoreBuilder::kFullRebuild | ScoreBuilder::kEventsChanged, 1, 0},
        {"one past it", bar, 2 * bar + 1, ScoreBuilder::kFullRebuild | ScoreBuilder::kEventsChanged, 1 | 2, 1},
        {"the continuation's bar", 2 * bar, 3 * bar, ScoreBuilder::kEventsChanged, 2, 1},
        {"a full rebuild removes nothing", bar, 3 * bar, ScoreBuilder::kFullRebuild, 0, 0},
    };
    for (const Case& c : cases) {
        shown().rebuild();
        Score* score = shown().getScore();
        Voice* header = nullptr;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            if (staff->time <= c.from && c.to <= staff->end)
                header = staff;
        ASSERT_NE(header, nullptr) << c.what << ": the range in one line";
        // Marks an earlier range left, and one that is not the build's.
        ScEventRef(later, context).setFlag(kAll | kOther, true);
        ScEventRef(tied, context).setFlag(kAll, true);
        auto inRange = [&] {
            int32_t count = 0;
            for (El* e = header->firstElement(); e && !e->isListEnd(); e = e->next)
                count += e->time >= c.from && e->time < c.to && e->isKind(kElNote) ? 1 : 0;
            return count;
        };
        const int32_t before = inRange();
        EXPECT_GT(before, 0) << c.what;
        prepareStaffRange(score, header, c.from, c.to, c.flags);
        EXPECT_EQ(marks(later), kOther) << c.what << ": only the build's marks cleared";
        EXPECT_EQ(marks(tied), c.tiedMarks) << c.what;
        EXPECT_EQ(marks(noteAt(2 * bar)), c.secondBarsMarks) << c.what;
        EXPECT_EQ(inRange(), c.flags == ScoreBuilder::kFullRebuild ? before : 0) << c.what;
        ScEventRef(later, context).setFlag(kOther, false);
    }
}

// A mark left on a note's event by an earlier update is not read as a note taken out of the
// next range: the range updated in place shows as the whole build shows it, without the
// earlier note carried into it.
TEST_F(ScoreFrameTest, AMarkLeftByAnEarlierUpdateCarriesNoNoteIntoTheNextRange)
{
    MContext* context = static_cast<MContext*>(items.at(0));
    MEvent* first = part->getNode()->getEvent(0);
    ASSERT_EQ(ScoreContext::eventStart(*context, first), 0);
    shown().rebuild();
    Score* score = shown().getScore();
    ScEventRef(first, context).setFlag(kScoreFlagRemoved, true);
    ScMask mask;
    mask.score = score;
    mask.setStaff(score->firstStaff->trackIndex);
    mask.from = 2 * 1920;
    mask.to = 2 * 1920 + 480;
    shown().applyUpdate(mask, true);
    ASSERT_FALSE(shown().rebuildPending()) << "built in place";
    ASSERT_EQ(shown().getScore(), score);
    EXPECT_FALSE(ScEventRef(first, context).getFlags(kScoreFlagRemoved));
    const std::vector<std::string> inPlace = test::placed(*score);
    shown().rebuild();
    EXPECT_EQ(test::firstDifference(inPlace, test::placed(*shown().getScore())), "");
}

// A score error the build meets is the user's to know: an alert "Score Error" with its code,
// the gesture's collected commands dropped (never performed), the edit state emptied and the
// window to close; a score made again while it closes tells nothing more.
TEST_F(ScoreFrameTest, AScoreErrorOfTheBuildIsToldOnceAndTheWindowIsToClose)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    shown().rebuild();
    EXPECT_TRUE(alerts.records().empty()) << "a score that builds tells nothing";
    EXPECT_FALSE(shown().flags2 & ScoreFrameState::kClosing);
    // One tick on a grid of one tick: no subdivision of the beat reaches it (code 0).
    addNote(part, 3 * 1920 + 7, 1, 60);
    ASSERT_TRUE(quantizeToOneTick(*shown().getScore()));
    shown().setDeferExecution(ScoreFrame::kDeferExecution);
    shown().addCommand(new LogCommand(log, "waiting"), "Edit");
    shown().rebuild();
    shown().setDeferExecution(0);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Score Error 0");
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    EXPECT_FALSE(shown().hasPendingCommands());
    EXPECT_EQ(log, Log{"~waiting"}) << "dropped unperformed";
    ASSERT_NE(shown().getScore(), nullptr) << "what was made is shown";
    EXPECT_TRUE(shown().flags2 & ScoreFrameState::kClosing);
    shown().rebuild();
    EXPECT_EQ(alerts.records().size(), 1u) << "one alert for a closing window";
    // An edit's error (the tools hand theirs on) empties the edit state but keeps its switch.
    shown().flags2 &= ~uint32_t(ScoreFrameState::kClosing);
    ScoreEditState* state = shown().getScore()->editState;
    ASSERT_NE(state, nullptr);
    state->inEdit = true;
    state->updateKind = 3;
    state->rect = ScRect{1, 2, 3, 4};
    state->editSwitch = 1;
    shown().reportScoreError(ScoreError{ScoreError::kNoBeat});
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[1].request.message, "Score Error 999");
    EXPECT_FALSE(state->inEdit);
    EXPECT_EQ(state->updateKind, 0);
    EXPECT_EQ(state->rect.left, ScRect::empty().left);
    EXPECT_EQ(state->editSwitch, 1);
    dialogs::setAlertBackend(nullptr);
}

// A page of page mode is built again when it is shown: a score error of that build is told as
// the whole build's is.
TEST_F(ScoreFrameTest, AScoreErrorOfAPageShownIsTold)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    ScStatusSet::global().printMode = true;
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    const int32_t pages = std::max<int32_t>(score->layout.pageCount, 1);
    ASSERT_GT(pages, 1);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(score->layout.pageRange(pages - 1, start, end));
    EXPECT_TRUE(alerts.records().empty());
    // One tick on a grid of one tick on the last page (code 0).
    addNote(part, start + 7, 1, 60);
    ASSERT_TRUE(quantizeToOneTick(*score));
    EXPECT_EQ(shown().goToPage(pages - 1), 1) << "what was made is shown";
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Score Error 0");
    EXPECT_TRUE(shown().flags2 & ScoreFrameState::kClosing);
    dialogs::setAlertBackend(nullptr);
}

// A layout run's pages built again meet the same error, and the window tells it once although
// the run itself takes no codes.
TEST_F(ScoreFrameTest, AScoreErrorOfAnAutoLayoutRunIsTold)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    ScStatusSet::global().printMode = true;
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(autoLayoutPage(*score)) << "a score that builds";
    EXPECT_TRUE(alerts.records().empty());
    addNote(part, 7, 1, 60);
    ASSERT_TRUE(quantizeToOneTick(*score));
    autoLayoutPage(*score);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Score Error 0");
    EXPECT_TRUE(shown().flags2 & ScoreFrameState::kClosing);
    dialogs::setAlertBackend(nullptr);
}

// The selection as the status display counts it: the selected elements and notes, and the
// one element when exactly one is selected; a single selected text describes its own font, a
// note no font, and no single element leaves the default score font.
TEST_F(ScoreFrameTest, TheSelectionIsCountedAndASingleSelectedTextDescribesItsFont)
{
    auto* text = new ScTextAttrib();
    text->style.text = "dolce";
    text->style.size = 14;
    text->style.style = 1;
    text->style.flags = 2;
    text->style.set = 3;
    text->style.font = 4;
    auto* event = new MScoreEvent();
    event->setKind(MScoreEvent::kText);
    event->setStart(2 * 1920 + 960);
    setScoreAttributes(event, text);
    text->release();
    part->getNode()->addEvent(event);
    shown().rebuild();
    Score* score = shown().getScore();
    std::vector<El*> notes;
    El* textElement = nullptr;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() == kElNote && notes.size() < 2)
                notes.push_back(e);
            if (e->getKind() == kElScTextEl)
                textElement = e;
        }
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_NE(textElement, nullptr);
    ScFontRecord defaults;
    bool own = true;
    EXPECT_FALSE(shown().describeSelection(defaults, own)) << "nothing selected";
    EXPECT_FALSE(own);
    EXPECT_GT(defaults.size, 0) << "the default score font";
    struct Case {
        const char* what;
        std::vector<El*> selected;
        int16_t objects, notes;
        bool single, described;
        int16_t size;
    } cases[] = {
        {"none", {}, 0, 0, false, false, defaults.size},
        {"a note", {notes[0]}, 1, 1, true, false, defaults.size},
        {"two notes", {notes[0], notes[1]}, 2, 2, false, false, defaults.size},
        {"the text", {textElement}, 1, 0, true, true, 14},
        {"the text and a note", {textElement, notes[1]}, 2, 1, false, false, defaults.size},
    };
    for (const Case& c : cases) {
        score->deselectAll(false);
        for (El* e : c.selected)
            score->setSelected(e, e->getStaff(), true, false, false);
        shown().selectionChanged();
        EXPECT_EQ(shown().selectedObjects(), c.objects) << c.what;
        EXPECT_EQ(shown().selectedNotes(), c.notes) << c.what;
        EXPECT_EQ(shown().statusObject(), c.single ? c.selected.front() : nullptr) << c.what;
        ScFontRecord record{99, 99, 99, 99, 99};
        EXPECT_EQ(shown().describeSelection(record, own), c.described) << c.what;
        EXPECT_EQ(record.size, c.size) << c.what;
        if (c.described) {
            EXPECT_EQ(record.style, 1);
            EXPECT_EQ(record.flags, 2);
            EXPECT_EQ(record.set, 3);
            EXPECT_EQ(record.fontIndex, 4);
        }
    }
    // A score made anew holds none of the old elements: the count starts again.
    shown().rebuild();
    EXPECT_EQ(shown().statusObject(), nullptr);
}

// A frame without a view lays its lines out at a new score window's width: several bars a
// line, each line's chords left to right inside it (none at all made them run backwards).
TEST_F(ScoreFrameTest, WithoutAViewTheLinesTakeTheWidthOfANewScoreWindow)
{
    for (int32_t beat = 1; beat < 4; ++beat)
        addNote(part, 1920 + beat * 480, 480, 62 + beat);
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->visibleRect.right - score->visibleRect.left, ScoreWindow::kRight - ScoreWindow::kLeft);
    EXPECT_GT(score->pageContentWidth, 0);
    const int32_t systems = systemsOf(*score);
    EXPECT_GT(systems, 1);
    EXPECT_LT(systems, kBars / 2) << "several bars a line";
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        float previous = -1.0f;
        int32_t chords = 0;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElChord || static_cast<Chord*>(e)->isPlaceholder())
                continue;
            EXPECT_GT(e->x, previous) << "tick " << e->time;
            EXPECT_LT(e->x, float(staff->length)) << "tick " << e->time;
            previous = e->x;
            ++chords;
        }
        if (staff == score->firstStaff) {
            EXPECT_GE(chords, 5) << "the second bar's four quarters and more";
        }
    }
}

// Three staves of eighths, a quarter and a chord a bar: a note of the middle staff stepped
// up or down, built in place, shows as the whole build shows it, and so do the other staves.
TEST_F(ScoreFrameTest, ANoteOfOneOfSeveralStavesBuiltInPlaceShowsAsTheWholeBuildShowsIt)
{
    items.removeAll();
    MMidiEvent* edited = nullptr;
    for (int32_t t = 0; t < 3; ++t) {
        MMidiTrackEvent* staffTrack = addTrack("Staff");
        MMidiPartEvent* staffPart = addPart(staffTrack, 0, 1920 * 12);
        for (int32_t bar = 0; bar < 12; ++bar) {
            const int32_t at = bar * 1920, base = 48 + 7 * t;
            for (int32_t i = 0; i < 4; ++i) {
                MEvent* n = addNote(staffPart, at + i * 240, 240, base + (bar + i) % 12);
                if (t == 1 && bar == 6 && i == 1)
                    edited = static_cast<MMidiEvent*>(n);
            }
            addNote(staffPart, at + 960, 480, base + 2);
            for (const int32_t p : {0, 4, 7})
                addNote(staffPart, at + 1440, 480, base + p);
        }
        items.add(contextOf(staffTrack, staffPart));
    }
    ASSERT_NE(edited, nullptr);
    struct Case {
        const char* what;
        int32_t step;
    } cases[] = {{"unchanged", 0}, {"a step up", 1}, {"a step down", -1}, {"an octave up", 12}};
    int32_t builtInPlace = 0;
    shown().rebuild();
    const std::vector<std::string> once = test::placed(*shown().getScore());
    shown().rebuild();
    EXPECT_EQ(test::firstDifference(once, test::placed(*shown().getScore())), "") << "the whole build twice";
    for (const Case& c : cases) {
        shown().rebuild();
        Score* score = shown().getScore();
        edited->setKey(edited->getKey() + c.step);
        ScMask mask;
        mask.score = score;
        mask.setStaff(1);
        mask.from = 6 * 1920 + 240;
        mask.to = 6 * 1920 + 480;
        shown().applyUpdate(mask, true);
        if (shown().rebuildPending()) {
            shown().runPendingRebuild();
        } else {
            ++builtInPlace;
            const std::vector<std::string> inPlace = test::placed(*score);
            shown().rebuild();
            EXPECT_EQ(test::firstDifference(inPlace, test::placed(*shown().getScore())), "") << c.what;
        }
        edited->setKey(edited->getKey() - c.step);
    }
    EXPECT_GT(builtInPlace, 0);
}

TEST_F(ScoreFrameTest, TheScoreFollowsASelectionMadeInAnotherEditorOfItsParts)
{
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    std::vector<El*> notes = notesAt(*score, {1920, 3840});
    ASSERT_EQ(notes.size(), 2u);
    notes[0]->getEventRef()->getEvent()->setSelected(true);
    CmArray model(0, 4);
    model.setOwnershipMode(CmContainer::kModeShared);
    model.add(items.at(0));
    CmArray otherModel(0, 4);
    MMidiTrackEvent* other = addTrack("Other");
    MMidiPartEvent* otherPart = addPart(other, 0, 1920);
    otherModel.setOwnershipMode(CmContainer::kModeShared);
    otherModel.add(contextOf(other, otherPart));
    CmArray initiator(0, 1);
    // No initiator, no model, or another part: nothing follows.
    EXPECT_FALSE(shown().followSelection(nullptr, &model));
    EXPECT_FALSE(shown().followSelection(&initiator, nullptr));
    EXPECT_FALSE(shown().followSelection(&initiator, &otherModel));
    EXPECT_FALSE(notes[0]->isSelected());
    ASSERT_TRUE(shown().followSelection(&initiator, &model));
    EXPECT_TRUE(notes[0]->isSelected());
    EXPECT_FALSE(notes[1]->isSelected());
    // And back: the other editor moved the selection to the next note.
    notes[0]->getEventRef()->getEvent()->setSelected(false);
    notes[1]->getEventRef()->getEvent()->setSelected(true);
    ASSERT_TRUE(shown().followSelection(&initiator, &model));
    EXPECT_FALSE(notes[0]->isSelected());
    EXPECT_TRUE(notes[1]->isSelected());
    model.removeAll();
    otherModel.removeAll();
}

// The lines of the frame without a view hold a bar each: the steps cross them.
TEST_F(ScoreFrameTest, DownAndUpStepTheSelectionToTheNextAndPreviousNote)
{
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    std::vector<El*> notes = notesAt(*score, {0, 1920, 3840});
    ASSERT_EQ(notes.size(), 3u);
    score->setSelected(notes[1], notes[1]->getStaff(), true);
    score->setCurrentStaff(notes[1]->getStaff(), false);
    ASSERT_TRUE(shown().stepCurrent(1));
    EXPECT_FALSE(notes[1]->isSelected());
    EXPECT_TRUE(notes[2]->isSelected());
    ASSERT_TRUE(shown().stepCurrent(-1));
    ASSERT_TRUE(shown().stepCurrent(-1));
    EXPECT_TRUE(notes[0]->isSelected());
    EXPECT_FALSE(notes[1]->isSelected());
    EXPECT_FALSE(shown().stepCurrent(-1)) << "nothing before the first";
    EXPECT_TRUE(notes[0]->isSelected());
}

TEST_F(ScoreFrameTest, TheScoreSwitchesAreTheSwitchSettingsFlags)
{
    ScSetSwitches& switches = ScSetSwitches::global();
    switches.flags = int32_t(0x00020080);
    EXPECT_EQ(shown().scoreSwitches(), 0x0080);
    EXPECT_EQ(shown().scoreSwitchWord(), 0x00020080u);
    switches.initDefaults();
    EXPECT_EQ(shown().scoreSwitchWord(), uint32_t(switches.flags));
}

// The window's "Feedback" switch is the status set's "Layer" bit 16 alone, off as it starts.
TEST_F(ScoreFrameTest, NotesSoundWhileEditingByTheFeedbackLayerBitOnly)
{
    ScStatusSet& status = ScStatusSet::global();
    const struct {
        int8_t layer;
        bool plays;
    } cases[] = {{7, false}, {15, false}, {16, true}, {17, true}, {64 | 8 | 2 | 1, false}, {int8_t(0x7F), true}, {int8_t(-1), true}, {int8_t(0x80 | 0x6F), false}};
    for (const auto& c : cases) {
        status.layer = c.layer;
        EXPECT_EQ(shown().playsNotesWhileEditing(), c.plays) << int(c.layer);
    }
    status.initDefaults();
    EXPECT_FALSE(shown().playsNotesWhileEditing());
}


// A whole rebuild that an update asked for waits for the idle pass, unless the view draws
// first: then the score is made anew before it is drawn.
TEST_F(ScoreFrameTest, AViewDrawingBeforeTheIdlePassDrawsTheScoreMadeAnew)
{
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    ScoreFrame& frame = *view->getScoreFrame();
    Score* before = frame.getScore();
    ScMask mask;
    mask.score = before;
    mask.setStaff(before->firstStaff->trackIndex);
    mask.from = 0;
    mask.to = 1920 * 12;
    frame.applyUpdate(mask, true);
    const int32_t made = frame.scoresMade();
    ASSERT_TRUE(frame.wholeRebuildWaiting());
    view->draw(view->getBounds());
    EXPECT_FALSE(frame.rebuildPending());
    EXPECT_EQ(frame.scoresMade(), made + 1);
    // Drawing again changes nothing.
    view->draw(view->getBounds());
    EXPECT_EQ(frame.scoresMade(), made + 1);
    view->release();
}

// The tools by command name, class name and code; the current tool is the status set's, and
// choosing one needs no tool group in the window (the tools' commands choose them).
TEST_F(ScoreFrameTest, ToolsAreFoundByCommandClassNameAndCode)
{
    struct Case {
        const char* command;
        int16_t code; // -1: no row
    } cases[] = {{"Tool 1", 0}, {"Tool 4", 6}, {"Tool ?", 4}, {"Tool 10", 12}, {"Tool 11", 14},
                 {"Tool 12", -1}, {"tool 1", -1}, {"", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        const ScoreFrame::ToolRow* row = ScoreFrame::toolRowByCommand(c.command);
        EXPECT_EQ(row ? row->code : -1, c.code) << (c.command ? c.command : "(none)");
    }
    for (int16_t code : {9, 13, 15, -1})
        EXPECT_EQ(ScoreFrame::toolRowByCode(code), nullptr) << code;
    EXPECT_STREQ(ScoreFrame::toolRowByCode(7)->className, "PRestTool");
    shown().setTool(5);
    EXPECT_EQ(shown().currentTool(), 5);
    EXPECT_TRUE(shown().setToolByName("Tool 4"));
    EXPECT_EQ(ScStatusSet::global().tool, 6) << "a window opened next starts with it";
    EXPECT_FALSE(shown().setToolByName("Tool 12"));
    EXPECT_FALSE(shown().setToolByName(nullptr));
    EXPECT_EQ(shown().currentTool(), 6) << "an unknown name leaves the tool";
    EXPECT_TRUE(shown().setToolByName("PGlueTool"));
    EXPECT_EQ(shown().currentTool(), 5);
    shown().setTool(9);
    EXPECT_EQ(shown().currentTool(), 5) << "a code no row has";
    shown().setTool(0);
    EXPECT_EQ(shown().currentTool(), 0);
}

// "Select All" selects every note of the parts; "Delete" then takes them out of the parts as
// one undo step, which undo puts back.
TEST_F(ScoreFrameTest, SelectAllThenDeleteEmptiesThePartsAsOneUndoStep)
{
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    ScoreFrame& frame = *view->getScoreFrame();
    const auto notesInPart = [&] {
        int32_t notes = 0;
        for (int32_t e = 0; e < part->getNode()->getEventCount(); ++e)
            notes += dynamic_cast<MMidiNote*>(part->getNode()->getEvent(e)) ? 1 : 0;
        return notes;
    };
    const auto selectedNotes = [&] {
        int32_t selected = 0;
        for (Voice* staff = frame.getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                selected += e->getKind() == kElNote && e->isSelected() ? 1 : 0;
        return selected;
    };
    // The frame's answer to an "Edit" action, asked or performed.
    const auto edit = [&](uint32_t id, const char* name) {
        GAction action("Edit", name);
        FMessage message(id);
        message.setObject("Action", &action, 0);
        return frame.handleMessage(&message);
    };
    ASSERT_EQ(notesInPart(), kBars);
    EXPECT_FALSE(edit(kActionQuery, "Delete")) << "nothing selected";
    EXPECT_TRUE(edit(kActionQuery, "Select All"));
    EXPECT_EQ(selectedNotes(), 0) << "the query only asks";
    EXPECT_TRUE(edit(kActionPerform, "Select All"));
    EXPECT_EQ(selectedNotes(), kBars);
    const int32_t steps = history().countUndoActions();
    EXPECT_TRUE(edit(kActionQuery, "Delete"));
    EXPECT_EQ(notesInPart(), kBars) << "the query only asks";
    EXPECT_TRUE(edit(kActionPerform, "Delete"));
    frame.commitCommands();
    EXPECT_EQ(notesInPart(), 0);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    history().undo();
    EXPECT_EQ(notesInPart(), kBars);
    view->release();
}

// A window opens its score at the bar that holds the transport's position, its first line
// starting there with the bars after it, and keeps that bar when the score is made anew; a
// position outside the parts opens at their start.
TEST_F(ScoreFrameTest, AWindowOpensAtTheTransportsBarAndARebuildKeepsIt)
{
    struct Case {
        int32_t transport;
        int32_t shownStart;
    };
    constexpr int32_t kEnd = 1920 * kBars;
    for (const Case& c : {Case{7679, 5760}, Case{7680, 7680}, Case{7681, 7680}, Case{kEnd - 1, kEnd - 1920},
                          Case{kEnd, 0}, Case{kEnd + 1, 0}}) {
        SCOPED_TRACE(c.transport);
        TGTransport::instance().locate(TTime(gSecondsDomain, root->getTempoMap()->ticksToSeconds(c.transport)));
        TGTransport::instance().processCommands();
        auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
        ScoreFrame& frame = *view->getScoreFrame();
        EXPECT_EQ(frame.getTransportTicks(), c.transport);
        for (const bool rebuilt : {false, true}) {
            SCOPED_TRACE(rebuilt ? "made anew" : "opened");
            if (rebuilt) {
                TGTransport::instance().locate(TTime(gSecondsDomain, 0.0));
                TGTransport::instance().processCommands();
                frame.rebuild();
            }
            Score* score = frame.getScore();
            ASSERT_NE(score, nullptr);
            EXPECT_EQ(score->shownStart, c.shownStart);
            ASSERT_NE(score->firstStaff, nullptr);
            EXPECT_EQ(score->firstStaff->time, c.shownStart);
            // Every line holds its own bar's note, the first the shown start's.
            int32_t lines = 0;
            for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
                EXPECT_GE(staff->time, c.shownStart);
                bool note = false;
                for (El* e = staff->firstElement(); e && !e->isListEnd() && !note; e = e->next)
                    note = e->getKind() == kElNote && e->time == staff->time;
                EXPECT_TRUE(note) << "the line at " << staff->time << " is empty";
                ++lines;
            }
            EXPECT_GE(lines, 1);
        }
        // A bar built again in place shows as the whole build from the shown start does.
        if (c.shownStart == 7680) {
            Score* score = frame.getScore();
            ScMask mask;
            mask.score = score;
            mask.setStaff(score->firstStaff->trackIndex);
            mask.from = 5 * 1920;
            mask.to = 6 * 1920;
            const int32_t full = frame.updateEngine().statistics().full;
            frame.applyUpdate(mask, true);
            EXPECT_FALSE(frame.rebuildPending());
            EXPECT_EQ(frame.updateEngine().statistics().full, full) << "built in place";
            ASSERT_EQ(frame.getScore(), score);
            const std::vector<std::string> inPlace = test::placed(*score);
            frame.rebuild();
            EXPECT_EQ(frame.getScore()->shownStart, 7680);
            EXPECT_EQ(test::firstDifference(inPlace, test::placed(*frame.getScore())), "");
        }
        view->release();
    }
    TGTransport::instance().locate(TTime(gSecondsDomain, 0.0));
    TGTransport::instance().processCommands();
}

// The view's selection calls mark exactly the elements of the events they are given; without
// a container they take the events selected already (the view's own selection).
TEST_F(ScoreFrameTest, SelectingObjectsMarksTheirElementsOnlyAndTheViewsOwnSelectionIsTheSelectedEvents)
{
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    Score* score = view->getScoreFrame()->getScore();
    const auto selectedTicks = [&] {
        std::vector<int32_t> ticks;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->isSelected())
                    ticks.push_back(e->time);
        return ticks;
    };
    MDataNode* node = part->getNode();
    CmArray picked(0, 4);
    picked.setOwnershipMode(CmContainer::kModeShared);
    picked.add(node->getEvent(1));
    picked.add(node->getEvent(3));
    view->selectObjects(&picked);
    EXPECT_EQ(selectedTicks(), (std::vector<int32_t>{1920, 3 * 1920}));
    EXPECT_TRUE(node->getEvent(1)->isSelected()) << "the event takes the selection too";
    EXPECT_FALSE(node->getEvent(0)->isSelected());
    // The view's own selection: the selected events, so both go.
    ASSERT_NE(view->createSelection(), nullptr);
    EXPECT_EQ(view->createSelection(), view->createSelection()) << "made once";
    view->deselectObjects(nullptr);
    EXPECT_TRUE(selectedTicks().empty());
    EXPECT_FALSE(node->getEvent(3)->isSelected());
    picked.removeAll();
    FMessage redraw("MsgRedraw");
    EXPECT_EQ(offerMessage(view, &redraw), 1);
    view->release();
}

// Outside page mode the view grows with the staves and is never shorter than its parent,
// which it follows sideways; the score draws over the whole view.
TEST_F(ScoreFrameTest, TheViewFitsItsHeightToTheStavesAndNeverToLessThanItsParent)
{
    auto* parent = new UView(URect(0, 0, 900, 1), nullptr);
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    parent->addChild(view);
    view->scoreRebuilt();
    // Under a parent one pixel high the view is the staves' own height.
    const int32_t staves = view->getFrame().getHeight();
    ASSERT_GT(staves, 1);
    EXPECT_EQ(view->getSizeMode(), UView::kAttachLeft | UView::kAttachRight);
    struct Case {
        int32_t parentHeight;
        int32_t viewHeight;
    };
    for (const Case c : {Case{staves - 1, staves}, Case{staves, staves}, Case{staves + 1, staves + 1},
                         Case{1, staves}}) {
        parent->setFrame(URect(0, 0, 900, c.parentHeight), false);
        view->scoreRebuilt();
        EXPECT_EQ(view->getFrame().getHeight(), c.viewHeight) << "parent " << c.parentHeight;
        EXPECT_EQ(view->getFrame().top, 0);
        Score* score = view->getScoreFrame()->getScore();
        EXPECT_EQ(score->visibleRect.bottom, c.viewHeight) << "the score draws over the whole view";
    }
    // Page mode leaves the height to the pages: fitting it alone changes nothing.
    view->getScoreFrame()->viewFlags |= ScoreFrameState::kPageMode;
    parent->setFrame(URect(0, 0, 900, staves + 40), false);
    view->fitHeight();
    EXPECT_EQ(view->getFrame().getHeight(), staves) << "edit mode would take the parent's " << staves + 40;
    view->getScoreFrame()->viewFlags &= ~ScoreFrameState::kPageMode;
    parent->removeChild(view);
    view->release();
    parent->release();
}

// The part a paste or step input goes into: the current staff's part that holds the tick, the
// later of two that touch; none before the first or from the last one's end.
TEST_F(ScoreFrameTest, ThePartAtATickIsTheCurrentStaffsPartThatHoldsIt)
{
    MMidiTrackEvent* other = addTrack("Other");
    MMidiPartEvent* first = addPart(other, 0, 7680);
    MMidiPartEvent* second = addPart(other, 7680, 7680);
    addNote(first, 0, 480);
    addNote(second, 0, 480);
    auto* top = new MEditContext(root, root->getNode());
    auto* onTrack = new MEditContext(top, other);
    auto* firstContext = new MEditContext(onTrack, first);
    auto* secondContext = new MEditContext(onTrack, second);
    CmArray edited(0, 4);
    edited.setOwnershipMode(CmContainer::kModeShared);
    edited.add(firstContext);
    edited.add(secondContext);
    auto* view = new UScoreView(URect(0, 0, 900, 600), edited, nullptr, true);
    ScoreFrame& frame = *view->getScoreFrame();
    struct Case {
        int32_t tick;
        MEditContext* part;
    };
    for (const Case& c : {Case{-1, nullptr}, Case{0, firstContext}, Case{7679, firstContext}, Case{7680, secondContext},
                          Case{15359, secondContext}, Case{15360, nullptr}})
        EXPECT_EQ(frame.partAtTick(c.tick), c.part) << c.tick;
    frame.getScore()->currentStaff = nullptr;
    EXPECT_EQ(frame.partAtTick(0), nullptr) << "no current staff";
    view->release();
    edited.removeAll();
    for (MEditContext* context : {secondContext, firstContext, onTrack, top})
        context->release();
}

// The transport's position in whole ticks: rounded, held to 32 bits, no number the lowest.
TEST(ScoreFrameTicks, ThePositionIsRoundedAndHeldToThirtyTwoBits)
{
    struct Case {
        double ticks;
        int32_t whole;
    };
    for (const Case& c : {Case{std::nan(""), INT32_MIN}, Case{0.49, 0}, Case{0.5, 1}, Case{-0.5, -1},
                          Case{3839.6, 3840}, Case{double(INT32_MAX), INT32_MAX}, Case{double(INT32_MAX) + 1.0, INT32_MAX},
                          Case{double(INT32_MIN), INT32_MIN}, Case{double(INT32_MIN) - 1.0, INT32_MIN}, Case{1e300, INT32_MAX}})
        EXPECT_EQ(ScoreFrame::ticksToInt32(c.ticks), c.whole) << c.ticks;
}

// The step cursor stands at a column's x at the column's tick and between two columns in
// proportion to the ticks, on the line that holds the tick, and only inside the shown range.
TEST_F(ScoreFrameTest, TheStepCursorStandsBetweenTheColumnsOfTheLineThatHoldsItsTick)
{
    // A view's width to fit the lines to.
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    Score* score = view->getScoreFrame()->getScore();
    ASSERT_NE(score, nullptr);
    ASSERT_GT(systemsOf(*score), 1);
    // The note chords of the bars, each a column.
    const auto chordOfBar = [&](int32_t bar) -> El* {
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && e->time == bar * 1920 && e->prev && e->prev->isKindOf(kElChord))
                    return e->prev;
        return nullptr;
    };
    // The first bar, the first bar of the second line and a bar further down.
    Voice* firstLine = score->firstStaff;
    int32_t secondLineBar = -1;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        if (staff->systemFirst == staff && staff != firstLine->systemFirst) {
            secondLineBar = staff->time / 1920;
            break;
        }
    ASSERT_GE(secondLineBar, 1);
    int32_t lineTop = INT32_MIN;
    for (const int32_t bar : {0, secondLineBar, 3 * secondLineBar}) {
        SCOPED_TRACE(bar);
        El* chord = chordOfBar(bar);
        ASSERT_NE(chord, nullptr);
        Voice* staff = chord->getStaff();
        const URect at = ScoreStepCursor::rectAt(*score, bar * 1920);
        ASSERT_FALSE(at.isEmpty());
        EXPECT_EQ(at.getWidth(), ScoreStepCursor::kWidth);
        EXPECT_EQ(at.left + ScoreStepCursor::kWidth / 2, staff->staffToDeviceX(int32_t(chord->x)));
        // From the staff's top line to its bottom line, on its line.
        int32_t bottom = 0;
        const int32_t top = staff->staffTop(bottom);
        EXPECT_EQ(at.top, staff->staffToDeviceY(top));
        EXPECT_EQ(at.bottom, staff->staffToDeviceY(bottom) + 1);
        EXPECT_GT(at.top, lineTop) << "each line below the one before";
        lineTop = at.top;
        // Along the bar the cursor moves right, never back.
        int32_t left = at.left;
        for (int32_t tick = bar * 1920 + 120; tick < (bar + 1) * 1920; tick += 120) {
            const URect r = ScoreStepCursor::rectAt(*score, tick);
            EXPECT_GE(r.left, left) << tick;
            EXPECT_EQ(r.top, at.top) << tick;
            left = r.left;
        }
        EXPECT_GT(left, at.left);
    }
    // The shown range's bounds: one tick before its start and at its end there is no cursor.
    struct Bound {
        int32_t tick;
        bool shown;
    };
    for (const Bound& b : {Bound{score->shownStart - 1, false}, Bound{score->shownStart, true},
                           Bound{score->shownStart + 1, true}, Bound{score->shownEnd - 1, true},
                           Bound{score->shownEnd, false}, Bound{score->shownEnd + 1, false}})
        EXPECT_EQ(!ScoreStepCursor::rectAt(*score, b.tick).isEmpty(), b.shown) << b.tick;
    view->release();
}

// Drawing the cursor twice at one tick takes it away; showing sets it whatever it was; a
// tick off the score is kept and only drawn once the score shows it.
TEST_F(ScoreFrameTest, DrawingTheStepCursorTwiceTakesItAwayAndShowingSetsIt)
{
    ScoreFrame& frame = shown();
    frame.drawStepCursor(1920);
    EXPECT_EQ(frame.stepCursor().shownTicks(), std::vector<int32_t>{1920});
    frame.drawStepCursor(3840);
    EXPECT_EQ(frame.stepCursor().shownTicks(), (std::vector<int32_t>{1920, 3840})) << "two draws, two cursors";
    frame.drawStepCursor(1920);
    EXPECT_EQ(frame.stepCursor().shownTicks(), std::vector<int32_t>{3840});
    frame.showStepCursor(3840, true);
    EXPECT_EQ(frame.stepCursor().shownTicks(), std::vector<int32_t>{3840}) << "already shown";
    frame.showStepCursor(3840, false);
    frame.showStepCursor(3840, false);
    EXPECT_TRUE(frame.stepCursor().shownTicks().empty());
    const int32_t past = frame.getScore()->shownEnd + 1920;
    frame.drawStepCursor(past);
    EXPECT_TRUE(frame.stepCursor().shownAt(past));
    EXPECT_TRUE(ScoreStepCursor::rectAt(*frame.getScore(), past).isEmpty());
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The speaker, zoom and line tools take a press on a note without selecting it, editing or
// recording anything; beside the notes each clears the selection as every tool does. The
// spacer selects as the arrow does. What the speaker plays is an element's MIDI note (the
// program's test hears it).
TEST_F(ScoreFrameTest, ThePlayZoomAndLineToolsSelectNothingAndEditNothing)
{
    auto* view = new UScoreView(URect(0, 0, 900, 600), items, nullptr, true);
    ScoreFrame& frame = *view->getScoreFrame();
    Score& score = *frame.getScore();
    std::vector<El*> heads;
    for (El* e = score.firstStaff->firstElement(); e && !e->isListEnd() && heads.size() < 2; e = e->next)
        if (e->getKind() == kElNote)
            heads.push_back(e);
    ASSERT_EQ(heads.size(), 2u);
    const URect head = UScoreView::noteRect(heads[1]);
    const UPoint onSecond((head.left + head.right) / 2, (head.top + head.bottom) / 2);
    const UPoint below(onSecond.x, 590);
    ASSERT_EQ(view->noteAt(onSecond), heads[1]);
    ASSERT_FALSE(frame.playsNotesWhileEditing());
    const int32_t events = part->getNode()->getEventCount();
    const int32_t steps = history().countUndoActions();
    const struct {
        int16_t tool;
        bool selectsTheNote;
    } cases[] = {{ScoreEditTools::kSpeaker, false},
                 {ScoreEditTools::kZoom, false},
                 {ScoreEditTools::kLine, false},
                 {ScoreEditTools::kSpacer, true},
                 {ScoreEditTools::kSelect, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        frame.setTool(c.tool);
        score.deselectAll(false);
        score.setSelected(heads[0], heads[0]->getStaff(), true);
        view->onMouseDown(onSecond);
        EXPECT_EQ(heads[1]->isSelected(), c.selectsTheNote);
        EXPECT_EQ(heads[0]->isSelected(), !c.selectsTheNote) << "the selection before stays";
        view->onMouseDown(below);
        EXPECT_FALSE(heads[0]->isSelected() || heads[1]->isSelected()) << "a press beside the notes clears it";
        EXPECT_EQ(part->getNode()->getEventCount(), events);
        EXPECT_EQ(history().countUndoActions(), steps);
    }
    // Only an element that shows a MIDI note plays.
    EXPECT_TRUE(view->playNote(heads[0]));
    EXPECT_FALSE(view->playNote(score.firstStaff));
    EXPECT_FALSE(view->playNote(nullptr));
    view->release();
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
