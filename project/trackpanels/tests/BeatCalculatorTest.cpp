// The beat calculator over a project's tempo track and an editor whose
// selection it reads: the tempo of the selection and its range, the beats'
// range, inserting at the track's start and at the selection's (one undo step
// each), the question when there is no selection, rehearsal mode, the editor
// closing, and a tapped tempo taken over.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editors/eventframework/MTimeEditController.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/HeadlessBackend.h"
#include "project/trackpanels/MBeatCalculator.h"
#include "project/trackpanels/TapTempoModalDialog.h"
#include "project/trackpanels/tests/UndoDepth.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The host whose clock the tap runners set.
ui::UiTestHost* gHost = nullptr;

// An editor whose selection the test sets (seconds), none while empty.
class SelectionEditor : public MTimeEditController {
public:
    bool getSelectionRange(TTime& start, TTime& end) override
    {
        // Without a range, start and end are left untouched and the false return is the one sign
        // that nothing is selected.
        if (!range)
            return false;
        // Both ends use a default-constructed domain, so the tests can reckon in plain seconds:
        // the pair {1.0, 3.0} is a selection 2 s long.
        start = TTime(TTimeDomain(), range->first);
        end = TTime(TTimeDomain(), range->second);
        return true;
    }
    std::optional<std::pair<double, double>> range;
};

// Each test gets a project 600 s long, an editor owning the front window and a second window
// beside it. The calculator is not made here but by make(), so that a test can set the selection,
// or the rehearsal mode, before it opens.
class BeatCalculatorTest : public testing::WindowTest {
protected:
    BeatCalculatorTest()
    {
        dialogs::setAlertBackend(&alerts);
        TGTransport::resetForTesting();
        auto* node = new MListNode("root");
        root = new MRoot(nullptr, "Ballad \xc3\xa9t\xc3\xa9");
        root->setNode(node);
        // The node is used again on the next line, so it must live on by the root's own reference;
        // the local one ends here.
        node->release();
        node->setRoot(root);
        root->setLength(600.0);
        root->setFlag(MRoot::kUnattached, false);
        context = new MEditContext(root, root->getTempoTrack()->getNode());
        editor = new SelectionEditor();
        editor->addContext(context);
        window = open<testing::UDocWindow>(URect(40, 60, 440, 360), "Project");
        window->setOwner(editor);
        other = open<testing::UDocWindow>(URect(60, 80, 300, 300), "Notes");
        // The second window was opened last. Bringing the project's window forward makes its
        // owner, the editor, the one a new calculator reads.
        window->bringToFront();
    }
    ~BeatCalculatorTest() override
    {
        // The tap runner is static and would otherwise outlive the test that set it.
        MBeatCalculator::setTapRunner(nullptr);
        if (calculator)
            calculator->close();
        run();
        // A test that closes the project's window itself sets the pointer to null, and then there
        // is nothing left to close here.
        if (window) {
            // The owner is taken off before the window closes, since the editor has its own
            // reference and is released further down.
            window->setOwner(nullptr);
            window->close();
        }
        other->close();
        run();
        // The editor lets go of the context before either is released, and the root goes after
        // both, because the context was made on the root and its tempo track's node.
        editor->removeContext(context);
        editor->release();
        context->release();
        // The history is emptied while the root and the events its actions changed still exist.
        root->getActionProcessor()->clear();
        // Undoes the back pointer set in the constructor, so that the node does not point to a
        // root that is gone.
        root->getNode()->setRoot(nullptr);
        root->release();
        MModelServices::resetForTesting();
        TGTransport::resetForTesting();
        dialogs::setAlertBackend(nullptr);
    }
    MBeatCalculator* make()
    {
        // The window holds its own reference until it closes.
        calculator = new MBeatCalculator(nullptr);
        return calculator;
    }
    void press(UControl* button)
    {
        // The change to 1 is what the calculator reacts to. Going back to 0 readies the button, so
        // that the next press is once more a change from 0 to 1.
        button->getValue()->changeValue(1);
        button->getValue()->setValue(0);
    }
    bool enabled() const
    {
        // Not the plain opposite of disabled(): the tempo field and both insert buttons have to
        // agree, and a mixed state fails either check.
        return calculator->getTempoValue()->isEnabled() && calculator->getAtTrackStartButton()->isEnabled() &&
               calculator->getAtSelectionButton()->isEnabled();
    }
    bool disabled() const
    {
        return !calculator->getTempoValue()->isEnabled() && !calculator->getAtTrackStartButton()->isEnabled() &&
               !calculator->getAtSelectionButton()->isEnabled();
    }
    MTempoTrackEvent* track() const { return root->getTempoTrack(); }
    std::string undoText() const
    {
        // An empty history gives an empty text instead of a null access.
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    int32_t undoDepth() const { return testing::undoDepth(*root->getActionProcessor()); }

    dialogs::ScriptedAlerts alerts;
    MRoot* root = nullptr;
    MEditContext* context = nullptr;
    SelectionEditor* editor = nullptr;
    testing::UDocWindow* window = nullptr;
    testing::UDocWindow* other = nullptr;
    MBeatCalculator* calculator = nullptr;
};

TEST(BeatCalculatorTempo, TheSelectionsTempoCountsOnlyFromOneTo300)
{
    // The tempo is 60 * beats / seconds: 4 beats in 2 s give 120. Both limits belong to the range:
    // 5 beats in 1 s give exactly 300 and count, 6 give 360 and do not; 1 beat in 60 s gives 1 and
    // counts, in 61 s about 0.98 and does not. A length of zero or less has no tempo.
    const struct {
        double seconds;
        int32_t beats;
        std::optional<double> tempo;
    } cases[] = {
        {2.0, 4, 120.0},        {2.0, 1, 30.0},         {0.1, 4, std::nullopt},  {1.0, 5, 300.0},
        {1.0, 6, std::nullopt}, {1.0, 4, 240.0},        {60.0, 1, 1.0},          {61.0, 1, std::nullopt},
        {59.0, 1, 60.0 / 59.0}, {0.0, 4, std::nullopt}, {-2.0, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> tempo = MBeatCalculator::tempoFor(c.seconds, c.beats);
        // This has to stop the test on a mismatch, because the comparison below reads the expected
        // tempo as soon as there is a computed one.
        ASSERT_EQ(tempo.has_value(), c.tempo.has_value()) << c.seconds << " s, " << c.beats << " beats";
        if (tempo) {
            EXPECT_DOUBLE_EQ(*tempo, *c.tempo) << c.seconds << " s, " << c.beats << " beats";
        }
    }
}

TEST_F(BeatCalculatorTest, OpeningComputesTheFrontEditorsSelection)
{
    // Two seconds with the 4 beats the calculator starts with: 60 * 4 / 2 = 120.
    editor->range = {{1.0, 3.0}};
    make();
    EXPECT_EQ(calculator->getController(), editor);
    EXPECT_EQ(calculator->getBeatsValue()->getValue(), 4);
    EXPECT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), 120.0f);
    EXPECT_TRUE(enabled());
    EXPECT_EQ(calculator->getWidth(), MBeatCalculator::kWidth);
    EXPECT_EQ(calculator->getHeight(), MBeatCalculator::kHeight);
    EXPECT_EQ(MBeatCalculator::findOpen(), calculator);
    EXPECT_EQ(MBeatCalculator::open(), calculator) << "the command brings the open one forward";

    // The beats' range, each change recomputing.
    const struct {
        // "set" is what is entered and "held" what the field keeps: 0 becomes 1 and 5001 becomes
        // 5000. Over the 2 s selection n beats give 30 * n BPM, so 8 beats give 240 while 5000
        // give 150000. The 0.0 in the row for 5001 stands for no tempo at all. The last row
        // returns to a valid count and shows that the controls come back.
        int32_t set, held;
        float tempo;
    } beats[] = {{1, 1, 30.0f},           {0, 1, 30.0f},      {2, 2, 60.0f},
                 {5000, 5000, 150000.0f}, {5001, 5000, 0.0f}, {8, 8, 240.0f}};
    for (const auto& b : beats) {
        calculator->getBeatsValue()->changeValue(b.set);
        EXPECT_EQ(calculator->getBeatsValue()->getValue(), b.held) << b.set;
        // For a tempo out of range just the disabled state is checked, as the field then does not
        // show the computed number.
        if (b.tempo > 0.0f && b.tempo <= 300.0f) {
            EXPECT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), b.tempo) << b.set;
            EXPECT_TRUE(enabled()) << b.set;
        } else {
            EXPECT_TRUE(disabled()) << b.set << " beats are out of range";
        }
    }
}

TEST_F(BeatCalculatorTest, AShortSelectionOrNoneDisablesTheInsertButtons)
{
    // Four beats in 0.1 s make 2400 BPM, which is over 300. The 60 expected below is what the
    // field shows before a computed tempo has been accepted.
    editor->range = {{0.0, 0.1}};
    make();
    EXPECT_TRUE(disabled()) << "2400 BPM";
    EXPECT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), 60.0f) << "the tempo stays";
    // The test's editor announces nothing when its range is set; the refresh button makes the
    // calculator read it again.
    editor->range = {{0.0, 2.0}};
    press(calculator->getRefreshButton());
    EXPECT_TRUE(enabled());
    EXPECT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), 120.0f);
    editor->range.reset();
    press(calculator->getRefreshButton());
    EXPECT_TRUE(disabled());
}

TEST_F(BeatCalculatorTest, InsertingAtTheTrackStartChangesTheFirstTempoInOneUndoStep)
{
    // Four beats in 1 s give 240 BPM, clearly apart from the 120 the track starts with.
    editor->range = {{1.0, 2.0}};
    make();
    ASSERT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), 240.0f);
    press(calculator->getAtTrackStartButton());
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(0.0), 240.0f);
    // No later tempo event follows, so the changed first tempo holds at 10 s as well. The
    // selection's start at 1 s plays no part in where it goes.
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(10.0), 240.0f);
    EXPECT_EQ(undoText(), "Set Tempo");
    EXPECT_EQ(undoDepth(), 1);
    // A single undo has to bring back the 120 from before.
    root->getActionProcessor()->undo();
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(0.0), 120.0f);
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(BeatCalculatorTest, InsertingAtTheSelectionStartAddsATempoThere)
{
    editor->range = {{2.0, 4.0}};
    make();
    // Three beats in the 2 s selection: 60 * 3 / 2 = 90.
    calculator->getBeatsValue()->changeValue(3);
    ASSERT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), 90.0f);
    press(calculator->getAtSelectionButton());
    // The two probes lie on either side of the selection's start at 2 s: the old tempo holds
    // before it, the new one after it.
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(1.0), 120.0f);
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(3.0), 90.0f);
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_EQ(undoText(), "Set Tempo");
    // A disabled button inserts nothing.
    editor->range = {{0.0, 0.05}};
    // With 3 beats still set, 0.05 s would mean 3600 BPM, so the refresh disables the buttons. The
    // undo depth must then stay at the one insertion made above.
    press(calculator->getRefreshButton());
    ASSERT_TRUE(disabled());
    // press() works on the button's value and not through a mouse click, so the calculator itself
    // has to turn the insertion down.
    press(calculator->getAtSelectionButton());
    press(calculator->getAtTrackStartButton());
    EXPECT_EQ(undoDepth(), 1);
}

TEST_F(BeatCalculatorTest, WithoutASelectionTheStartOfTheTrackIsOffered)
{
    editor->range = {{2.0, 4.0}};
    make();
    // A tempo entered by hand: 100 differs from the track's 120 and from the 120 of the selection,
    // so the inserted value can be told from both.
    calculator->getTempoValue()->setFloatValue(100.0f);
    // The selection goes without a refresh. The buttons therefore stay enabled, and the calculator
    // learns of the missing selection when one is pressed.
    editor->range.reset();
    struct Case {
        const char* press;
        float atZero;
        int32_t depth;
    };
    // Cancel has to come first: it must leave the track at 120 with no undo step, which could no
    // longer be seen after Insert has set 100.
    for (const Case& c : {Case{"Cancel", 120.0f, 0}, Case{"Insert", 100.0f, 1}}) {
        // The answer is scripted before the press, because the question is asked and answered
        // while the press is handled.
        alerts.press(c.press);
        press(calculator->getAtSelectionButton());
        EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(0.0), c.atZero) << c.press;
        EXPECT_EQ(undoDepth(), c.depth) << c.press;
    }
    // One question per press. Stopping here on a wrong count protects the access to the first
    // record.
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[0].request.message, MBeatCalculator::kInvalidSelection);
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Insert", "Cancel"}));
    EXPECT_TRUE(alerts.unscripted().empty());
}

TEST_F(BeatCalculatorTest, RehearsalModeSetsOnlyTheRehearsalTempo)
{
    editor->range = {{0.0, 2.0}};
    // The mode is on before the calculator opens, and both insert buttons then lead to the same
    // place: 4 beats in 2 s set 120, 3 beats set 90.
    track()->setRehearsalMode(true);
    make();
    press(calculator->getAtTrackStartButton());
    EXPECT_FLOAT_EQ(track()->getRehearsalTempo(), 120.0f);
    calculator->getBeatsValue()->changeValue(3);
    press(calculator->getAtSelectionButton());
    EXPECT_FLOAT_EQ(track()->getRehearsalTempo(), 90.0f);
    // The rehearsal tempo is set without a tempo event being edited, so there is nothing to undo.
    EXPECT_EQ(undoDepth(), 0);
    // The map plays the rehearsal tempo; its events are those of before.
    track()->setRehearsalMode(false);
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(0.0), 120.0f) << "the tempo events stay";
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(3.0), 120.0f);
}

TEST_F(BeatCalculatorTest, ClosingTheEditorDisablesInserting)
{
    editor->range = {{0.0, 2.0}};
    make();
    ASSERT_TRUE(enabled());
    window->setOwner(nullptr);
    window->close();
    // Tells the fixture's destructor that the window is closed already.
    window = nullptr;
    run();
    press(calculator->getAtTrackStartButton());
    EXPECT_TRUE(disabled());
    // The calculator must drop its pointer to the editor, although the fixture still holds a
    // reference and the object is alive.
    EXPECT_EQ(calculator->getController(), nullptr);
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(0.0), 120.0f);
}

TEST_F(BeatCalculatorTest, ATappedTempoBecomesTheCalculatorsTempo)
{
    // Starting from a selection too short to use, the buttons can only become enabled through the
    // tapped tempo.
    editor->range = {{0.0, 0.1}};
    make();
    ASSERT_TRUE(disabled());
    // The runners are plain function pointers, so their lambdas cannot capture the fixture and
    // reach the clock through this global.
    gHost = &host;
    struct Taps {
        void (*runner)(UModalDialog*);
        float tempo;
    };
    const Taps cases[] = {
        // 0, 500, 1000, 1500 ms.
        {[](UModalDialog* dialog) {
             auto* taps = static_cast<TapTempoModalDialog*>(dialog);
             // The clock counts 60 ticks a second, so 30 ticks are 500 ms and equal gaps of 500 ms
             // give 120 BPM.
             for (uint32_t t : {0u, 30u, 60u, 90u}) {
                 gHost->backend().virtualClock().set(1000 + t);
                 taps->tap();
             }
         },
         120.0f},
        // Closed without a tap: the calculator's own tempo comes back.
        {[](UModalDialog*) {}, 120.0f},
        // 1700 ms over 3 intervals.
        {[](UModalDialog* dialog) {
             auto* taps = static_cast<TapTempoModalDialog*>(dialog);
             // 102 ticks are 1.7 s, and 3 intervals in 1.7 s give 60 * 3 / 1.7 = 105.88 BPM. The
             // expected 105.8 shows that the tempo is cut to one decimal, not rounded to 105.9.
             // The clock starts at 5000, later than the first runner left it, so time does not run
             // backwards.
             for (uint32_t t : {0u, 30u, 66u, 102u}) {
                 gHost->backend().virtualClock().set(5000 + t);
                 taps->tap();
             }
         },
         105.8f},
    };
    // The order matters: the runner without a tap expects the 120 left by the one before it.
    for (const Taps& c : cases) {
        MBeatCalculator::setTapRunner(c.runner);
        press(calculator->getTapButton());
        EXPECT_FLOAT_EQ(calculator->getTempoValue()->getFloatValue(), c.tempo);
        EXPECT_TRUE(enabled());
    }
    // The tapped tempo is inserted although the selection of 0.1 s still has no valid tempo of its
    // own.
    press(calculator->getAtTrackStartButton());
    EXPECT_FLOAT_EQ(track()->getTempoAtSeconds(0.0), 105.8f);
}

}} // namespace
} // namespace lumetra
