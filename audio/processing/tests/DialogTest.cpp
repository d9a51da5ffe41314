// The process dialog's rules: which controls a work gets, the mix coupling, the crossfade
// limits, More/Less and the remembered expanded state, the new-version check box, and
// runDialog through the modal service.
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/tests/ProcessTestSupport.h"

#include <algorithm>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Tests the dialog model in two ways: directly, by setting controls and pressing buttons on a
// model built over a stub setup and process, and through runDialog with a scripted modal backend.
// The setup stub has one control and returns answers the test picks; the process stub hands out
// such a setup, or none. The expanded state outlives a dialog, so the fixture resets the model
// before and after each test. Most tests are tables whose rows build their own setup, process and
// dialog, then compare what the dialog shows with what the process holds.
class GainSetup : public PAudioSetup {
public:
    std::vector<std::string> getControlNames() const override { return {"Gain"}; }
    bool hasControl(std::string_view name) const override { return name == "Gain"; }
    // The name is ignored here and in setValue: with one control there is only one value to read
    // or write.
    double getValue(std::string_view) const override { return gain; }
    void setValue(std::string_view, double value) override { gain = value; }
    // Stands for the check of the entered values. 0 accepts them; the preview test sets -1, which
    // stops a preview from starting and keeps the dialog open.
    int32_t valueTest() override
    {
        ++tests;
        return answer;
    }
    bool isPluginEditor() const override { return plugin; }
    int32_t getWidth() const override { return width; }
    // Has its own answer, apart from valueTest, so a test can accept the values and still refuse
    // to close.
    int32_t canClose() override
    {
        ++closes;
        return closeAnswer;
    }
    double gain = 0.0;
    int32_t answer = 0;
    int32_t closeAnswer = 0;
    int32_t tests = 0;
    int32_t closes = 0;
    // Below the 352 that even the smallest row of buttons needs, so dialogs get the narrow layout
    // unless a test sets a larger width.
    int32_t width = 200;
    bool plugin = false;
};

// A process with switchable hooks: whether it has a setup at all, and whether it agrees to process
// when OK is pressed.
class SetupProcess : public TableProcess {
public:
    // Each call makes a new setup and keeps no pointer to it, so the setup is the caller's from
    // then on.
    PAudioSetup* createSetup() override
    {
        ++setups;
        return withSetup ? new GainSetup : nullptr;
    }
    // Counted so that the runDialog test can tell that settings are remembered once for a dialog
    // that was shown, however it ended, and not at all without one.
    void rememberSettings() override { ++remembered; }
    bool canProcess() override { return processAnswer; }
    bool withSetup = true;
    bool processAnswer = true;
    int32_t setups = 0;
    int32_t remembered = 0;
};

class DialogTest : public ProcessFixture {
protected:
    // The base fixture goes first, because the clip is written under its folder. The clip is
    // longer than the 88200 frames the crossfade test takes as its range.
    void SetUp() override
    {
        ProcessFixture::SetUp();
        PAudioProcessDialogModel::resetForTesting();
        clip.reset(floatClip(folder / "Take1.wav", 1, 44100.0, ramp(100000)));
    }
    // Undoes SetUp in reverse: the model's static state is reset while the base fixture is still
    // up.
    void TearDown() override
    {
        PAudioProcessDialogModel::resetForTesting();
        ProcessFixture::TearDown();
    }
    Ref<PAudioClip> clip;
};

// Compares whole names, so "Tail" is not found in a list that only has "Tail Length".
bool has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Opens the panel where there is one, then checks the names listed. Hidden controls are looked up
// through both getControlNames and hasControl, so the two must agree on what is absent.
TEST_F(DialogTest, EachWorkGetsTheControlsItsOptionsAsk)
{
    struct Case {
        const char* name;
        bool analysis;
        int32_t options;
        std::vector<const char*> present; // with the panel expanded
        std::vector<const char*> absent;
    };
    // The options are bits. 1 gives the mix controls and 2 couples them into one, so 3 shows
    // "Dry/Wet mix" alone. 26 is 2 + 8 + 16: the coupling bit is set without the mix bit, so no
    // mix control appears, only the crossfades. 31 sets all five bits.
    const Case cases[] = {
        {"no options", false, 0, {"Gain", "Preview"}, {"More...", "Wet mix", "Tail", "Pre-CrossFade"}},
        {"an analysis", true, 0, {"Gain"}, {"Preview", "More..."}},
        {"the default 26", false, 26, {"More...", "Preview", "Pre-CrossFade", "Pre-CrossFade Length", "Post-CrossFade", "Post-CrossFade Length"},
         {"Wet mix", "Dry/Wet mix", "Dry mix", "Tail", "Tail Length"}},
        {"mix alone", false, 1, {"Wet mix", "Dry mix", "More..."}, {"Dry/Wet mix", "Tail", "Pre-CrossFade"}},
        {"coupled mix", false, 3, {"Dry/Wet mix"}, {"Wet mix", "Dry mix"}},
        {"everything", false, 31, {"Dry/Wet mix", "Tail", "Post-CrossFade"}, {"Dry mix"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        GainSetup setup;
        // The two branches make different classes, so they are cast to the common base to give the
        // conditional one type.
        Ref<PAudioWork> work(each.analysis ? static_cast<PAudioWork*>(new PAudioAnalyze)
                                           : static_cast<PAudioWork*>(new TableProcess));
        // Only a process takes options. The downcast holds because a row that is not an analysis
        // made a TableProcess just above.
        if (!each.analysis)
            static_cast<PAudioProcess*>(work.get())->setOptions(each.options);
        work->setSource(clip.get());
        PAudioProcessDialogModel dialog(&setup, work.get(), nullptr, false);
        // No row presses OK, so none leaves an expanded state behind for the next one to start
        // with.
        EXPECT_FALSE(dialog.isExpanded());
        // Works without options have no such control, and those rows are checked as they are.
        if (dialog.hasControl("More..."))
            dialog.setValue("More...", 1);
        const std::vector<std::string> names = dialog.getControlNames();
        for (const char* name : each.present)
            EXPECT_TRUE(has(names, name)) << name;
        for (const char* name : each.absent)
            EXPECT_FALSE(has(names, name) || dialog.hasControl(name)) << name;
        // Any option in the table brings the panel, and without a panel the dialog can't become
        // expanded. That is why both checks compare with the same condition.
        EXPECT_EQ(dialog.hasOptionsPanel(), each.options != 0);
        EXPECT_EQ(dialog.isExpanded(), each.options != 0);
    }
}

// Entering one side of the mix sets the other to 100 minus it, unless the option key is held. The
// controls work in percent, the process in fractions: wet 30 becomes 0.3 and dry 0.7.
TEST_F(DialogTest, TheMixControlsMoveTogetherUnlessCoupledOrOptionHeld)
{
    struct Case {
        const char* name;
        int32_t options;
        bool optionKey;
        const char* control;
        double value;
        // What the controls show, in percent. The coupled row's dryShown is a filler, as that
        // dialog has no "Dry mix" control to read.
        double wetShown, dryShown;
        float wet, dry;
    };
    // The limit rows show that clamping comes before the other side is worked out: -5 becomes 0,
    // which gives dry 100, and 101 becomes 100, which gives dry 0.
    const Case cases[] = {
        {"wet 30 gives dry 70", 1, false, "Wet mix", 30, 30, 70, 0.3f, 0.7f},
        {"dry 25 gives wet 75", 1, false, "Dry mix", 25, 75, 25, 0.75f, 0.25f},
        {"option held: wet alone", 1, true, "Wet mix", 30, 30, 40, 0.3f, 0.4f},
        {"option held: dry alone", 1, true, "Dry mix", 10, 60, 10, 0.6f, 0.1f},
        {"coupled: one control", 3, false, "Dry/Wet mix", 30, 30, 0, 0.3f, 0.7f},
        {"limits: 0", 1, false, "Wet mix", -5, 0, 100, 0.0f, 1.0f},
        {"limits: 100", 1, false, "Wet mix", 101, 100, 0, 1.0f, 0.0f},
        {"limits: 99", 1, false, "Wet mix", 99, 99, 1, 0.99f, 0.01f},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        GainSetup setup;
        Ref<TableProcess> process(new TableProcess);
        process->setOptions(each.options);
        // A start that differs from every complement in the table, so an untouched side is
        // recognizable: with the option key held, wet 30 leaves dry at 40, where moving together
        // would have made it 70.
        process->setMix(0.6, 0.4);
        process->setSource(clip.get());
        PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, false);
        // The modifiers are state of the dialog and not an argument of setValue, so they have to
        // be set before the value is entered.
        dialog.setModifiers(each.optionKey ? PAudioProcessDialogModel::kOptionKey : 0);
        dialog.setValue(each.control, each.value);
        const bool coupled = each.options & PAudioProcess::kOptionCoupledMix;
        // In coupled mode the single control shows the wet share.
        EXPECT_EQ(dialog.getValue(coupled ? "Dry/Wet mix" : "Wet mix"), each.wetShown);
        if (!coupled) {
            EXPECT_EQ(dialog.getValue("Dry mix"), each.dryShown);
        }
        float wet, dry;
        process->getMix(wet, dry);
        // Compared as floats with a small allowance, because percentages such as 99 have no exact
        // fraction.
        EXPECT_FLOAT_EQ(wet, each.wet);
        EXPECT_FLOAT_EQ(dry, each.dry);
    }
}

// The length just entered wins and the other one gives way. Pre 1500 with post 800 makes 2300 ms
// in a 2000 ms range, so post drops to 2000 - 1500 = 500. At 1200 + 800 the sum is exactly 2000
// and nothing moves; at 1201 post loses 1 ms.
TEST_F(DialogTest, CrossfadeLengthsKeepTogetherWithinTheRange)
{
    struct Case {
        const char* name;
        // An enabled tail of 500 ms widens the room to 2500, so 1500 + 800 fits. Its length counts
        // only while the tail is switched on.
        bool tail;
        int32_t tailLength;
        const char* control;
        int32_t value;
        int32_t otherBefore;
        int32_t otherAfter;
    };
    // A 2-second range at 44100 Hz: 2000 ms.
    const Case cases[] = {
        {"pre 1500 lowers post 800 to 500", false, 0, "Pre-CrossFade Length", 1500, 800, 500},
        {"post 1500 lowers pre 800 to 500", false, 0, "Post-CrossFade Length", 1500, 800, 500},
        {"just fits", false, 0, "Pre-CrossFade Length", 1200, 800, 800},
        {"one over", false, 0, "Pre-CrossFade Length", 1201, 800, 799},
        {"one under", false, 0, "Pre-CrossFade Length", 1199, 800, 800},
        {"the tail adds to the room", true, 500, "Pre-CrossFade Length", 1500, 800, 800},
        {"a tail that is off adds nothing", false, 500, "Pre-CrossFade Length", 1500, 800, 500},
        {"beyond the range gives 0", false, 0, "Post-CrossFade Length", 3000, 800, 0},
        {"the control's limit", false, 0, "Post-CrossFade Length", 20000, 800, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        GainSetup setup;
        Ref<TableProcess> process(new TableProcess);
        process->setOptions(31);
        process->setSource(clip.get());
        // 88200 frames at the clip's 44100 Hz are the 2000 ms that the rows count with.
        process->setLength(88200);
        process->setTailEnabled(each.tail);
        process->setTailLength(each.tailLength);
        // Tells which length is entered and which must give way. The std::string makes this a
        // comparison of text; two const char pointers would be compared by address.
        const bool pre = std::string(each.control) == "Pre-CrossFade Length";
        if (pre)
            process->setPostCrossfadeLength(each.otherBefore);
        else
            process->setPreCrossfadeLength(each.otherBefore);
        PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, false);
        dialog.setValue(each.control, each.value);
        // The entered length is cut only at the control's own limit, not at the range: 3000 stays
        // 3000 in a 2000 ms range, while the other length stops at 0 instead of going negative.
        const int32_t set = std::min(each.value, PAudioProcessDialogModel::kMaxLength);
        EXPECT_EQ(pre ? process->getPreCrossfadeLength() : process->getPostCrossfadeLength(), set);
        EXPECT_EQ(pre ? process->getPostCrossfadeLength() : process->getPreCrossfadeLength(), each.otherAfter);
        // The dialog must show the lowered value too, although the user never touched that
        // control.
        EXPECT_EQ(dialog.getValue(pre ? "Post-CrossFade Length" : "Pre-CrossFade Length"), each.otherAfter);
    }
}

// These controls write straight into the process, with no OK needed: every check reads the process
// while the dialog is still open.
TEST_F(DialogTest, SwitchesAndTailSetTheProcess)
{
    GainSetup setup;
    Ref<TableProcess> process(new TableProcess);
    // All option bits, so that each control used below exists.
    process->setOptions(31);
    process->setSource(clip.get());
    PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, false);
    dialog.setValue("Tail", 1);
    dialog.setValue("Tail Length", 500);
    dialog.setValue("Pre-CrossFade", 1);
    dialog.setValue("Post-CrossFade", 1);
    EXPECT_TRUE(process->isTailEnabled());
    EXPECT_EQ(process->getTailLength(), 500);
    EXPECT_TRUE(process->isPreCrossfadeEnabled());
    EXPECT_TRUE(process->isPostCrossfadeEnabled());
    dialog.setValue("Tail", 0);
    EXPECT_FALSE(process->isTailEnabled());
    // The length controls run from 0 to 10000 ms.
    for (const auto& [entered, kept] : {std::pair{9999, 9999}, std::pair{10000, 10000}, std::pair{10001, 10000},
                                        std::pair{0, 0}, std::pair{-1, 0}}) {
        dialog.setValue("Tail Length", entered);
        EXPECT_EQ(process->getTailLength(), kept) << entered;
        // The control must show the clamped number as well, or it would disagree with the process:
        // 10001 reads back as 10000 and -1 as 0.
        EXPECT_EQ(dialog.getValue("Tail Length"), kept) << entered;
    }
}

// The steps share the remembered state and so depend on their order. Cancel in step 1 stores
// nothing; OK in step 2 stores expanded; step 3 starts expanded and its Cancel leaves that alone;
// in step 4 "More..." collapses the expanded panel and OK stores collapsed.
TEST_F(DialogTest, TheExpandedStateComesBackOnlyAfterProcess)
{
    struct Step {
        // Means that "More..." is pressed once. That is a toggle, so in the last step it closes
        // the panel.
        bool expand;
        int32_t close;
        bool nextStartsExpanded;
    };
    const Step steps[] = {
        {true, dialogs::ModalDialogModel::kCancel, false},
        {true, dialogs::ModalDialogModel::kOK, true},
        {false, dialogs::ModalDialogModel::kCancel, true}, // kept from the last Process
        {true, dialogs::ModalDialogModel::kOK, false},      // toggled back, then processed
    };
    for (const Step& step : steps) {
        GainSetup setup;
        Ref<TableProcess> process(new TableProcess);
        process->setSource(clip.get());
        bool result = false;
        PAudioProcessDialogModel dialog(&setup, process.get(), &result, false);
        // The control is addressed as "More..." in both states; only the button's title changes to
        // "Less...".
        if (step.expand)
            dialog.setValue("More...", 1);
        dialog.press(step.close);
        EXPECT_TRUE(dialog.isClosed());
        // The caller's flag becomes true through OK alone; Cancel leaves it at the false it
        // started with.
        EXPECT_EQ(result, step.close == dialogs::ModalDialogModel::kOK);
        // A second dialog on the same process shows what was remembered. It is not closed with OK,
        // so looking does not change the state for the next step.
        PAudioProcessDialogModel next(&setup, process.get(), nullptr, false);
        EXPECT_EQ(next.isExpanded(), step.nextStartsExpanded);
        EXPECT_EQ(next.getButtonTitle(PAudioProcessDialogModel::kTagMore), step.nextStartsExpanded ? "Less..." : "More...");
    }
    // A plug-in's editor always starts collapsed.
    GainSetup editor;
    editor.plugin = true;
    Ref<PAudioProcess> process(new PAudioProcess);
    PAudioProcessDialogModel dialog(&editor, process.get(), nullptr, false);
    EXPECT_FALSE(dialog.isExpanded());
    EXPECT_EQ(dialog.getHelpTopic(), "audioprocess/PAudioProcess");
}

// Preview needs both the work's permission and a dialog opened without the no-preview argument, so
// only one of the four combinations enables it.
TEST_F(DialogTest, ThePreviewButtonFollowsTheFlagsAndTheSetupsAnswer)
{
    struct Case {
        const char* name;
        bool noPreview;
        bool allowed;
        bool enabled;
    };
    for (const Case& each : {Case{"allowed", false, true, true}, Case{"not allowed", false, false, false},
                             Case{"no preview", true, true, false}, Case{"neither", true, false, false}}) {
        SCOPED_TRACE(each.name);
        GainSetup setup;
        Ref<TableProcess> process(new TableProcess);
        process->setPreviewAllowed(each.allowed);
        PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, each.noPreview);
        EXPECT_EQ(dialog.isPreviewEnabled(), each.enabled);
        EXPECT_EQ(dialog.isEnabled("Preview"), each.enabled);
        // The idle pass follows the work's flag, but never enables a no-preview dialog.
        process->setPreviewAllowed(!each.allowed);
        dialog.idle();
        // The flag has been flipped, so the first row turns off and the second turns on. Both
        // no-preview rows stay off whatever the flag says.
        EXPECT_EQ(dialog.isPreviewEnabled(), !each.noPreview && !each.allowed);
    }
    // A setup that refuses its values starts no preview and keeps the dialog open.
    GainSetup refusing;
    refusing.answer = -1;
    Ref<TableProcess> process(new TableProcess);
    process->setSource(clip.get());
    PAudioProcessDialogModel dialog(&refusing, process.get(), nullptr, false);
    dialog.setValue("Preview", 1);
    EXPECT_FALSE(dialog.isPreviewRunning());
    EXPECT_FALSE(PAudioRunState::instance().previewing);
    // Closing asks both valueTest and canClose. The three checks cover refused values, both
    // accepting, and canClose refusing alone.
    EXPECT_FALSE(dialog.mayClose());
    refusing.answer = 0;
    EXPECT_TRUE(dialog.mayClose());
    refusing.closeAnswer = -1;
    EXPECT_FALSE(dialog.mayClose());
}

// The check box exists only when the process was given the address of a flag. It shows the flag's
// value and writes to it at once, without waiting for OK.
TEST_F(DialogTest, CreateNewVersionSetsTheCallersFlag)
{
    GainSetup setup;
    Ref<TableProcess> process(new TableProcess);
    {
        PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, false);
        EXPECT_FALSE(dialog.hasControl("Create New Version"));
    }
    // Starts true, so the 1.0 read below must come from the caller's variable and not from a
    // default of 0.
    bool newVersion = true;
    // The process holds the address, not a copy, so the variable has to live as long as the dialog
    // may write to it.
    process->setNewVersionFlag(&newVersion);
    PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, false);
    EXPECT_TRUE(has(dialog.getControlNames(), "Create New Version"));
    EXPECT_EQ(dialog.getValue("Create New Version"), 1.0);
    dialog.setValue("Create New Version", 0);
    EXPECT_FALSE(newVersion);
    dialog.setValue("Create New Version", 1);
    EXPECT_TRUE(newVersion);

    // Through runDialog the choice reaches the caller, and the address is forgotten after.
    dialogs::ScriptedModalDialogs script;
    dialogs::setModalDialogBackend(&script);
    Ref<SetupProcess> shown(new SetupProcess);
    bool choice = false;
    shown->setNewVersionFlag(&choice);
    // The answers are queued before runDialog, which returns only when the dialog has ended.
    script.set("Create New Version", 1);
    script.ok();
    EXPECT_TRUE(shown->runDialog(0));
    EXPECT_TRUE(choice);
    EXPECT_EQ(shown->getNewVersionFlag(), nullptr);
    // The backend is a plain pointer to the local script, so the fixture's own is put back before
    // the script goes out of scope.
    dialogs::setModalDialogBackend(&modal);
}

// A refusal from canProcess is not final: the same dialog stays usable, and a later OK closes it
// once the process agrees.
TEST_F(DialogTest, CanProcessFalseKeepsTheDialogOpen)
{
    GainSetup setup;
    Ref<SetupProcess> process(new SetupProcess);
    process->processAnswer = false;
    bool result = false;
    PAudioProcessDialogModel dialog(&setup, process.get(), &result, false);
    dialog.press(dialogs::ModalDialogModel::kOK);
    EXPECT_FALSE(dialog.isClosed());
    process->processAnswer = true;
    dialog.press(dialogs::ModalDialogModel::kOK);
    EXPECT_TRUE(dialog.isClosed());
    EXPECT_TRUE(result);
}

// Covers each way runDialog can end. A dialog that nobody scripted counts as cancelled but is
// still recorded as shown. Without a setup there is nothing to ask, so runDialog returns true and
// shows no dialog.
TEST_F(DialogTest, RunDialogShowsTheWorksControlsUnderItsTitle)
{
    struct Case {
        const char* name;
        bool withSetup;
        std::vector<std::pair<std::string, double>> sets;
        int32_t close; // 0: nobody scripted it
        bool result;
    };
    const Case cases[] = {
        {"processed", true, {{"Gain", 6.0}}, dialogs::ModalDialogModel::kOK, true},
        {"cancelled", true, {}, dialogs::ModalDialogModel::kCancel, false},
        {"unscripted", true, {}, 0, false},
        {"no setup", false, {}, 0, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new script for each row, so records() holds that row's dialog alone and no earlier
        // answer is left over.
        dialogs::ScriptedModalDialogs script;
        dialogs::setModalDialogBackend(&script);
        for (const auto& [name, value] : each.sets)
            script.set(name, value);
        if (each.close == dialogs::ModalDialogModel::kOK)
            script.ok();
        else if (each.close == dialogs::ModalDialogModel::kCancel)
            script.cancel();
        Ref<SetupProcess> process(new SetupProcess);
        process->withSetup = each.withSetup;
        process->setSource(clip.get());
        EXPECT_EQ(process->runDialog(0), each.result);
        // The process must not keep a pointer to a dialog that has ended.
        EXPECT_EQ(process->getDialog(), nullptr);
        if (!each.withSetup) {
            EXPECT_TRUE(script.records().empty());
            EXPECT_EQ(process->remembered, 0);
            // The checks below read the first record, and this row has none.
            continue;
        }
        ASSERT_EQ(script.records().size(), 1u);
        const dialogs::ModalDialogRecord& shown = script.records()[0];
        // The title is the process's name followed by the clip's name in quotes. Each accented
        // letter is a single byte, 0xE9, as in Latin-1, not the two bytes of UTF-8.
        EXPECT_EQ(shown.title, "Table Process - \"Take \xe9t\xe9\"");
        // The panel is collapsed, so only "More..." stands for it. The setup's own control comes
        // first.
        EXPECT_EQ(shown.controls, (std::vector<std::string>{"Gain", "More...", "Preview"}));
        EXPECT_EQ(shown.scripted, each.close != 0);
        EXPECT_TRUE(script.mistakes().empty());
        EXPECT_EQ(process->remembered, 1);
    }
    dialogs::setModalDialogBackend(&modal);
    // Without a name the class name titles the dialog; without a clip nothing follows it.
    Ref<PAudioProcess> plain(new PAudioProcess);
    CmStr title;
    plain->getTitle(title);
    EXPECT_STREQ(title.text(), "PAudioProcess");
}

// The width has to exceed the sum, not just reach it: 4 × 88 = 352 is still narrow and 353 is
// wide. Options add a fifth button, which moves the limit to 5 × 88 = 440.
TEST_F(DialogTest, TheWideLayoutNeedsRoomForEveryButton)
{
    struct Case {
        int32_t width;
        int32_t options;
        bool wide;
    };
    // Four buttons of 80 with their margins of 8: 352; five with an options panel: 440.
    for (const Case& each : {Case{351, 0, false}, Case{352, 0, false}, Case{353, 0, true}, Case{439, 26, false},
                             Case{440, 26, false}, Case{441, 26, true}}) {
        SCOPED_TRACE(each.width);
        GainSetup setup;
        setup.width = each.width;
        Ref<TableProcess> process(new TableProcess);
        process->setOptions(each.options);
        PAudioProcessDialogModel dialog(&setup, process.get(), nullptr, false);
        EXPECT_EQ(dialog.isWideLayout(), each.wide);
    }
}

}} // namespace
} // namespace lumetra::test
