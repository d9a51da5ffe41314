// The score window's floating panels: one per number on the front score window, placed by
// their record, the record marked closed by the panel's own close and kept open when the score
// window takes the panel with it, reopened from the records only through builders, and the
// records' stored forms (archive, window layout).
#include "foundation/containers/CmArray.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScorePanels.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetra {

// A panel kind of the test: a content of 120 × 80 and a controller that counts itself.
class TestPanelBuilder : public CreateScorePanel {
    // A record stores this class name and reopening makes the builder from it, so it has to match
    // the name used in the registration and in the records below.
    LUMETRA_DECLARE_CLASS(TestPanelBuilder, CreateScorePanel)
public:
    // The number is the key for both the open panel and its record; the tests use 6 and 9 for
    // numbers that have no open panel.
    static constexpr int16_t kNumber = 3;
    // The text given here differs on purpose from getPanelTitle, so a test can tell which of the
    // two the window shows.
    TestPanelBuilder() : CreateScorePanel(nullptr, "Text Settings", kNumber) {}
    CmObject* clone() const override { return new TestPanelBuilder(*this); }
    UView* createContent(CmObject*) override
    {
        // Counted before the refusal below, so the count covers attempts as well as finished
        // contents.
        ++built();
        if (giveUp())
            return nullptr;
        // A content that acts on a press, as a panel's Apply button does.
        auto* content = new testing::MouseView(URect(0, 0, 120, 80), "content", true, nullptr);
        // The handler is copied into the view here, so a test has to set pressed() before it opens
        // the panel; a later change does not reach a content already built.
        content->onDown = pressed();
        return content;
    }
    CmObject* createController() override { return new Counted(); }
    const char* getPanelTitle() const override { return "Font Settings"; }
    uint32_t getPanelStyle() const override { return 0x40000; }

    // Counts its living instances, which shows when a panel's controller is really gone and not
    // merely when its window closed.
    struct Counted : CmObject {
        Counted() { ++alive(); }
        ~Counted() override { --alive(); }
        CmObject* clone() const override { return nullptr; }
    };
    // The counters and switches are static because reopening makes a builder of its own from the
    // class name, and the test must still see and steer that one.
    static int& built()
    {
        static int count = 0;
        return count;
    }
    static int& alive()
    {
        static int count = 0;
        return count;
    }
    static bool& giveUp()
    {
        static bool flag = false;
        return flag;
    }
    static std::function<void()>& pressed()
    {
        static std::function<void()> action;
        return action;
    }
};

} // namespace lumetra

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A document window under the class name ScoreWindow, which the panels accept as the front score
// window.
class ScoreWindow : public lumetra::UDocWindow {
    LUMETRA_DECLARE_CLASS(ScoreWindow, lumetra::UDocWindow)
public:
    using lumetra::UDocWindow::UDocWindow;
};

class ScorePanelsTest : public WindowTest {
protected:
    ScorePanelsTest()
    {
        // The class registry outlives each fixture, so the builder is registered for the first
        // test only, and not at all if the name is already known.
        static bool registered = false;
        if (!registered && !FClassRegistry::getRegistry().findClass("TestPanelBuilder"))
            registerClass<TestPanelBuilder>(CreateScorePanel::classRecord(), &createDefaultInstance<TestPanelBuilder>);
        registered = true;
        // The records and the setup are global, so they are cleared both before and after each
        // test; otherwise a record left by one test would place the panel of the next.
        scorePanelStates().removeAll();
        setScorePanelsReopen(0);
        TestPanelBuilder::built() = 0;
        TestPanelBuilder::giveUp() = false;
        TestPanelBuilder::pressed() = nullptr;
        ScoreSetup::global().initDefaults();
    }
    ~ScorePanelsTest() override
    {
        // A handler may capture a test's locals by reference, so it is dropped before another test
        // could build a content with it.
        TestPanelBuilder::pressed() = nullptr;
        scorePanelStates().removeAll();
        ScoreSetup::global().initDefaults();
    }
    UWindow* openScoreWindow()
    {
        auto* window = new ScoreWindow(URect(100, 100, 500, 400), UWindow::kStyleCloseBox, "score");
        registerWindow(window);
        window->show();
        run();
        return window;
    }
    // The score window closing as it does: its panels stay marked open.
    void closeWithItsPanels(UWindow* window)
    {
        // The flag is raised only around the close. Left at 1, it would also keep the record open
        // when a user closes a panel with its close box.
        setScorePanelsReopen(1);
        EXPECT_TRUE(window->requestClose());
        setScorePanelsReopen(0);
        run();
    }
    TestPanelBuilder builder;
};

TEST_F(ScorePanelsTest, APanelOpensOncePerNumberOnTheFrontScoreWindowAtItsNewRecord)
{
    EXPECT_EQ(builder.openPanel(true), nullptr) << "no score window in front: nothing to attach to";
    EXPECT_EQ(TestPanelBuilder::built(), 0);
    // A refused open leaves no record behind, so nothing would be reopened later on its account.
    EXPECT_EQ(scorePanelStates().getCount(), 0);

    UWindow* score = openScoreWindow();
    ScorePanel* panel = builder.openPanel(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(builder.openPanel(true), panel) << "the second open finds the first";
    EXPECT_EQ(TestPanelBuilder::built(), 1);
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), panel);
    EXPECT_EQ(findOpenScorePanel(6), nullptr);
    EXPECT_EQ(panel->getParentWindow(), score);
    // The window's style joins the common panel style, the builder's own bit and the flag of an
    // added panel.
    EXPECT_EQ(panel->getStyle(), ScorePanel::kPanelStyle | 0x40000u | lumetra::UPanel::kStyleAdded);
    EXPECT_STREQ(panel->getName().text(), "Font Settings");
    EXPECT_NE(panel->getController(), nullptr);
    URect limits;
    panel->getSizeLimits(limits);
    EXPECT_EQ(limits, URect(10, 10, 10000, 10000));
    // The panel takes its size from the content, 120 by 80, because a new record's size of (0, 0)
    // does not shrink it.
    EXPECT_EQ(panel->getFrame().getWidth(), 120);
    EXPECT_EQ(panel->getFrame().getHeight(), 80);

    IDString* state = findScorePanelState(TestPanelBuilder::kNumber);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->text(), "TestPanelBuilder");
    EXPECT_EQ(state->open, 1);
    EXPECT_EQ(state->position, UPoint(50, 50));
    EXPECT_EQ(state->size, UPoint(0, 0));
    EXPECT_EQ(panel->getPosition(), UPoint(50, 50)) << "the first show moves the panel from (100, 100) to its record";
}

TEST_F(ScorePanelsTest, WithoutARecordThePanelStaysWhereItWasMadeAndAGivenPositionGoesIntoTheRecord)
{
    openScoreWindow();
    // With false no record is made, so there is nothing to move the panel from the place where it
    // was made.
    ScorePanel* panel = builder.openPanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(findScorePanelState(TestPanelBuilder::kNumber), nullptr);
    EXPECT_EQ(panel->getPosition(), UPoint(100, 100));
    panel->close();
    run();

    // This point is neither (100, 100) nor the default (50, 50), so finding it in the record and
    // on the panel proves that the argument was used.
    const UPoint at(240, 160);
    panel = builder.openPanel(true, &at);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(findScorePanelState(TestPanelBuilder::kNumber)->position, at);
    EXPECT_EQ(panel->getPosition(), at);
}

TEST_F(ScorePanelsTest, TheCloseBoxMarksTheRecordClosedAndTheScoreWindowsCloseKeepsItOpenForTheNextWindow)
{
    UWindow* score = openScoreWindow();
    ScorePanel* panel = builder.openPanel(true);
    ASSERT_NE(panel, nullptr);
    // The panel is moved before it closes, so the record has to take the position at closing time;
    // its size likewise changes from (0, 0) to (120, 80).
    panel->setPosition(UPoint(300, 200));
    EXPECT_TRUE(panel->requestClose());
    run();
    IDString* state = findScorePanelState(TestPanelBuilder::kNumber);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->open, 0);
    EXPECT_EQ(state->position, UPoint(300, 200));
    EXPECT_EQ(state->size, UPoint(120, 80));
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr);
    EXPECT_EQ(TestPanelBuilder::alive(), 1) << "the controller waits for the run loop's late release";
    // One pass of the run loop carries out the late release, and only then may the count of
    // controllers fall to 0.
    controller->runOnce();
    EXPECT_EQ(TestPanelBuilder::alive(), 0);

    reopenScorePanels(nullptr);
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr) << "a closed record is not reopened";

    // Opening again uses the existing record, which is why the panel appears at (300, 200) and why
    // the state pointer can still be checked further down.
    panel = builder.openPanel(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), UPoint(300, 200));
    // Moved once more, so the record can only match if closing the score window stores the
    // position too.
    panel->setPosition(UPoint(320, 210));
    closeWithItsPanels(score);
    EXPECT_EQ(state->open, 1);
    EXPECT_EQ(state->position, UPoint(320, 210));

    openScoreWindow();
    // Reset so that the 1 expected below counts the reopening alone and not the two earlier opens.
    TestPanelBuilder::built() = 0;
    reopenScorePanels(nullptr);
    panel = findOpenScorePanel(TestPanelBuilder::kNumber);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TestPanelBuilder::built(), 1);
    EXPECT_EQ(panel->getPosition(), UPoint(320, 210));
}

TEST_F(ScorePanelsTest, ReopeningMakesOnlyBuildersAndAContentThatCannotBeBuiltOpensNothing)
{
    openScoreWindow();
    // A known class that is no builder, a name no class has, then the builder.
    for (const char* name : {"CmString", "NoSuchPanelBuilder", "TestPanelBuilder"}) {
        auto* state = new IDString(name, TestPanelBuilder::kNumber);
        // The list owns its records, so the test does not release what it adds.
        scorePanelStates().add(state);
    }
    reopenScorePanels(nullptr);
    // All three records are open and carry the same number, yet only one content is built: the
    // unsuitable class and the unknown name are passed over without stopping the loop.
    EXPECT_EQ(TestPanelBuilder::built(), 1);
    ASSERT_NE(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr);
    findOpenScorePanel(TestPanelBuilder::kNumber)->close();
    run();
    // The first panel's controller has to be gone before the next step, or it would still be
    // counted in the check for 0 at the end.
    controller->runOnce();

    TestPanelBuilder::giveUp() = true;
    // The content fails after a record for this number already exists, so the null comes from the
    // builder and not from a missing score window.
    EXPECT_EQ(builder.openPanel(true), nullptr);
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr);
    EXPECT_EQ(TestPanelBuilder::alive(), 0) << "the unused controller is released";
}

TEST_F(ScorePanelsTest, APanelClosesAfterApplyOnlyWithTheSetupsOptionAndWhenItIsOpen)
{
    openScoreWindow();
    ASSERT_NE(builder.openPanel(true), nullptr);
    run();
    // With this option bit cleared the request is refused although the panel is open; with it set,
    // the request for number 6 is refused because no such panel is open.
    ScoreSetup::global().options &= ~0x800;
    EXPECT_FALSE(closeScorePanelAfterApply(TestPanelBuilder::kNumber));
    EXPECT_NE(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr);
    ScoreSetup::global().options |= 0x800;
    EXPECT_FALSE(closeScorePanelAfterApply(6));
    // True means that the close has been requested, not that it has happened.
    EXPECT_TRUE(closeScorePanelAfterApply(TestPanelBuilder::kNumber));
    EXPECT_NE(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr) << "the caller may still run inside the panel";
    controller->runOnce();
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr) << "closed by the next idle pass";
    // The delayed close marks the record closed just as the close box does, so the panel will not
    // be reopened with the next score window.
    EXPECT_EQ(findScorePanelState(TestPanelBuilder::kNumber)->open, 0);
    EXPECT_FALSE(closeScorePanelAfterApply(TestPanelBuilder::kNumber));
}

TEST_F(ScorePanelsTest, AnApplyInsideThePanelsOwnPressClosesItOnlyOnceThePressIsOver)
{
    UWindow* score = openScoreWindow();
    ScoreSetup::global().options |= 0x800;
    int applied = 0;
    // Set before the panel is opened, because createContent copies the handler into the content it
    // builds.
    TestPanelBuilder::pressed() = [&] {
        ++applied;
        EXPECT_TRUE(closeScorePanelAfterApply(TestPanelBuilder::kNumber));
    };
    ScorePanel* panel = builder.openPanel(true);
    ASSERT_NE(panel, nullptr);
    run();
    // The view and its window go on with the press after the handler returned: under the
    // address sanitizer a panel freed inside it fails here.
    host.click(at(panel, 60, 40));
    // The press is handled here and only requests the close; the pass on the next line carries it
    // out, after the view has finished with the press.
    run();
    controller->runOnce();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr);
    EXPECT_TRUE(desktop->containsWindow(score));

    // Two requests before the pass close it once; a panel the user closed first is left.
    panel = builder.openPanel(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(closeScorePanelAfterApply(TestPanelBuilder::kNumber));
    EXPECT_TRUE(closeScorePanelAfterApply(TestPanelBuilder::kNumber));
    // The user's close comes before the pass, so both requests are still pending when their panel
    // has already gone. The pass must then close nothing else, which the check on the score window
    // confirms.
    EXPECT_TRUE(panel->requestClose());
    controller->runOnce();
    EXPECT_EQ(findOpenScorePanel(TestPanelBuilder::kNumber), nullptr);
    EXPECT_TRUE(desktop->containsWindow(score));
    // A further pass lets the late releases finish before the controllers are counted.
    controller->runOnce();
    EXPECT_EQ(TestPanelBuilder::alive(), 0) << "the controllers follow their panels";
}

TEST_F(ScorePanelsTest, TheRecordsLiveInTheSettingsStoreAndGoThroughArchivesAndWindowLayouts)
{
    // The addresses are compared: the settings store holds this very list, so a change to a record
    // needs no copying back before the settings are saved.
    EXPECT_EQ(FDefaultPool::getObject("Scores", "Panel State", "CmArray", 0), &scorePanelStates());
    // Because the list owns its records, removeAll releases them, and pointers to them must not be
    // used afterwards.
    EXPECT_EQ(scorePanelStates().getOwnershipMode(), CmContainer::kModeOwned);

    IDString record("TestPanelBuilder", 3);
    record.open = 0;
    // The coordinates cover a negative number and one too large for 16 bits; cut to 16 bits, 70000
    // would come back as 4464.
    record.position = UPoint(-20, 70000);
    record.size = UPoint(200, 160);
    FMemoryStream stream;
    {
        // The writing archive goes out of scope before the stream's bytes are copied for reading.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(&record, true));
    }
    const std::vector<uint8_t> bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    // The bytes are taken by value, so each call reads its own copy. A refused read gives null,
    // which the cast passes on; otherwise the caller has to release the record.
    const auto readBack = [](std::vector<uint8_t> stored) -> IDString* {
        FMemoryStream in(stored.data(), int64_t(stored.size()));
        FBinaryArchive archive(&in, false);
        CmObject* read = archive.readObject("IDString", true);
        return dynamic_cast<IDString*>(read);
    };
    IDString* copy = readBack(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->text(), "TestPanelBuilder");
    EXPECT_EQ(copy->number, 3);
    EXPECT_EQ(copy->open, 0);
    EXPECT_EQ(copy->position, UPoint(-20, 70000));
    EXPECT_EQ(copy->size, UPoint(200, 160));
    copy->release();
    // Cut within the last field and within the text: refused.
    for (size_t cut : {bytes.size() - 1, bytes.size() - 12})
        EXPECT_EQ(readBack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + int64_t(cut))), nullptr) << cut;

    // Only open records go into a layout; loading replaces every record and opens them.
    scorePanelStates().add(new IDString("TestPanelBuilder", 3));
    // A closed record under another number, which must be missing after the round trip.
    auto* closed = new IDString("CreateStaffSettingsPanel", 6);
    closed->open = 0;
    scorePanelStates().add(closed);
    findScorePanelState(3)->position = UPoint(400, 300);
    findScorePanelState(3)->size = UPoint(150, 90);
    FAttributes layout;
    saveScorePanelStates(layout);
    scorePanelStates().removeAll();
    // Added after saving, so it is not in the layout and has to disappear when the layout is
    // loaded.
    scorePanelStates().add(new IDString("Stale", 9));
    loadScorePanelStates(layout);
    // Exactly one record is left: the closed one was never saved and the stale one was replaced.
    ASSERT_EQ(scorePanelStates().getCount(), 1);
    IDString* loaded = findScorePanelState(3);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->text(), "TestPanelBuilder");
    EXPECT_EQ(loaded->position, UPoint(400, 300));
    EXPECT_EQ(loaded->size, UPoint(150, 90));
    EXPECT_EQ(loaded->open, 1);
    EXPECT_EQ(findScorePanelState(9), nullptr);

    FAttributes empty;
    loadScorePanelStates(empty);
    EXPECT_EQ(scorePanelStates().getCount(), 0) << "a layout with no records leaves none";
}

}} // namespace
} // namespace lumetra::testing
