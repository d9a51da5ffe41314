// The process dialog's window on the headless window server: what it shows for a work,
// how its controls reach the dialog's rules and the process, its keys, a plug-in editor
// that changes its size, and a preview seen from the window (event flushing held while it
// plays, the button's title given back by the idle pass).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"
#include "zovhost/player/AudioStreamPlayer.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Model = PAudioProcessDialogModel;

// Presses a button or moves a control as the user would: through its value's change.
void press(PAudioProcessDialog& dialog, int32_t tag)
{
    // A missing tag fails here, but ASSERT_NE in a void helper returns from the helper alone, so
    // the calling test goes on with its next line.
    UControl* control = dialog.getControl(tag);
    ASSERT_NE(control, nullptr) << tag;
    // The value's maximum stands for the pressed state. changeValue is the path that makes the
    // dialog react, which the height and title checks after a press depend on.
    control->getValue()->changeValue(control->getValue()->getMax());
}

void move(PAudioProcessDialog& dialog, int32_t tag, int32_t value)
{
    UControl* control = dialog.getControl(tag);
    ASSERT_NE(control, nullptr) << tag;
    // The value passes through the control's own range and the dialog's rules, so what the control
    // holds afterwards can differ from what was sent; tests read it back with shownValue.
    control->getValue()->changeValue(value);
}

int32_t shownValue(PAudioProcessDialog& dialog, int32_t tag)
{
    UControl* control = dialog.getControl(tag);
    // A helper that returns a value cannot use ASSERT_NE, so a missing control is reported as -1,
    // which no test here expects as a shown value.
    return control ? control->getValue()->getValue() : -1;
}

std::string title(PAudioProcessDialog& dialog, int32_t tag)
{
    UControl* control = dialog.getControl(tag);
    // The placeholder matches no button title, so a missing button fails the comparison instead of
    // crashing the test.
    return control ? control->getName().text() : std::string("(none)");
}

// A process whose options the test chooses, over a table worker.
class OptionProcess : public test::TableProcess {
public:
    // The option bits decide which rows the dialog's options panel gets; with 0 there is no panel
    // and no "More..." button, as the "no options" case below checks.
    explicit OptionProcess(int32_t options) { setOptions(options); }
    PAudioSetup* createSetup() override { return new Setup; }

    // A setup with no controls of its own: it names none and ignores every value set. That keeps
    // the dialog's own rows and buttons the subject of the tests that use it.
    class Setup : public PAudioSetup {
    public:
        std::vector<std::string> getControlNames() const override { return {}; }
        bool hasControl(std::string_view) const override { return false; }
        double getValue(std::string_view) const override { return 0.0; }
        void setValue(std::string_view, double) override {}
        bool isPluginEditor() const override { return editor; }
        // Returned by isPluginEditor. It has to be set inside createSetup, before the dialog gets
        // the setup, as EditorProcess does further down.
        bool editor = false;
    };
};

class ProcessDialogWindow : public ProcessWindowTest {
protected:
    // The base class has already built its temporary folder when this body runs, so the clip's
    // file can go into it.
    ProcessDialogWindow() { clip = sceneClip(folder.path()); }
    // Runs before the base class destroys the folder, so the clip is let go while its directory
    // still exists.
    ~ProcessDialogWindow() override { clip->release(); }
    template <class Work>
    void over(Work& work)
    {
        // The range is 88200 frames, which at 44100 frames a second is 2 seconds. The crossfade
        // limits tested below (2000 ms) come from this length, so changing it changes those
        // expected values.
        work.setSource(clip);
        work.setStart(0);
        work.setLength(88200);
    }

    PAudioClip* clip = nullptr;
};

TEST_F(ProcessDialogWindow, TheGainDialogShowsItsViewAndButtonsAndMoreShowsTheOptionsPanel)
{
    test::Ref<PGain> gain(new PGain);
    over(*gain);
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin), bw = scheme->getMetric(SchemeMetric::kButtonWidth),
                  bh = scheme->getMetric(SchemeMetric::kButtonHeight), step = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    // The literal 66 used for the height is the view's 50 plus two margins of 8, so it holds only
    // for this margin. The full height H then adds two button rows, each with a margin, and one
    // more margin.
    ASSERT_EQ(m, 8);
    // The option rows' least width with the margins; the view (50 high) with its margins.
    const int32_t W = PAudioProcessDialog::kMinimumPanelWidth + 2 * m, H = 66 + 2 * (bh + m) + m;
    // Two crossfade rows with the gap between them.
    const int32_t panelHeight = 2 * m + 2 * step + 4;
    // Tells whether the callback below ended the run by returning true. It is separate from the
    // answer, which tells whether the dialog was left with " Process " or with "Cancel".
    bool finished = false;
    // The callback is run while the window is up and may be called for several passes: false asks
    // for another pass, true ends the script. It returns bool, so the fatal ASSERT macros, which
    // return nothing, cannot be used inside it.
    const bool answer = runShownDialog(*gain, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
        EXPECT_EQ(dialog.getWidth(), W);
        EXPECT_EQ(dialog.getHeight(), H);
        UView* container = dialog.getMainContainer();
        EXPECT_TRUE(container->isA("UFrame"));
        EXPECT_EQ(container->getSizeMode(), UView::kSizeModeMask);
        // The container spans the full window width and holds the view with its margins; the two
        // button rows lie below it, outside its 66 units of height.
        EXPECT_EQ(container->getFrame(), URect(0, 0, W, 66));
        UView* view = dialog.getSetupView();
        EXPECT_TRUE(view->isA("PGainView"));
        EXPECT_EQ(view->getParent(), container);
        EXPECT_EQ(view->getFrame(), URect(m, m, m + 200, m + 50));
        // " Process " and "Cancel" at the bottom right, "Preview" and "More..." above them.
        const URect process(W - m - bw, H - m - bh, W - m, H - m);
        // Positions are given relative to the " Process " button: one button width plus a margin
        // to the left, one button height plus a margin up. Each entry offsets its own copy, so the
        // base rectangle stays as the reference for the later checks.
        const struct {
            int32_t tag;
            URect at;
            const char* title;
        } buttons[] = {{Model::kTagProcess, process, " Process "},
                       {Model::kTagCancel, URect(process).offset(-(bw + m), 0), "Cancel"},
                       {Model::kTagPreview, URect(process).offset(0, -(bh + m)), "Preview"},
                       {Model::kTagMore, URect(process).offset(-(bw + m), -(bh + m)), "More..."}};
        for (const auto& b : buttons) {
            // Recorded as a failure and skipped, so that one missing button neither crashes the
            // loop nor hides the result for the others.
            if (!dialog.getControl(b.tag)) {
                ADD_FAILURE() << b.title;
                continue;
            }
            EXPECT_EQ(dialog.getControl(b.tag)->getFrame(), b.at) << b.title;
            EXPECT_EQ(title(dialog, b.tag), b.title);
        }
        EXPECT_EQ(dialog.getDefaultButton(), dialog.getControl(Model::kTagProcess));
        // Gain's options: the crossfade rows only.
        for (int32_t tag : {Model::kTagWet, Model::kTagDry, Model::kTagTailSwitch, Model::kTagTail, Model::kTagNewVersion})
            EXPECT_EQ(dialog.getControl(tag), nullptr) << tag;
        // These rows are found by tag although the panel that holds them is not in the window yet:
        // the panel and its controls exist from the start, and "More..." only attaches them.
        for (int32_t tag : {Model::kTagPreSwitch, Model::kTagPre, Model::kTagPostSwitch, Model::kTagPost})
            EXPECT_NE(dialog.getControl(tag), nullptr) << tag;
        EXPECT_EQ(dialog.getOptionsPanel()->getParent(), nullptr);

        press(dialog, Model::kTagMore);
        // Opening the panel adds its height and a gap of 4. The container grows by that amount and
        // the buttons move down by it, while the setup view keeps its place: the panel's top is 8
        // + 50 + 4 = 62.
        EXPECT_EQ(dialog.getHeight(), H + panelHeight + 4);
        EXPECT_EQ(dialog.getOptionsPanel()->getParent(), container);
        EXPECT_EQ(dialog.getOptionsPanel()->getFrame(), URect(m, m + 50 + 4, W - m, m + 50 + 4 + panelHeight));
        EXPECT_EQ(dialog.getControl(Model::kTagProcess)->getFrame(), URect(process).offset(0, panelHeight + 4));
        EXPECT_EQ(container->getFrame().getHeight(), 66 + panelHeight + 4);
        EXPECT_EQ(title(dialog, Model::kTagMore), "Less...");

        // The same button closes the panel again. Every size and position must return to its first
        // value, which would fail if opening and closing used different amounts.
        press(dialog, Model::kTagMore);
        EXPECT_EQ(dialog.getHeight(), H);
        EXPECT_EQ(dialog.getOptionsPanel()->getParent(), nullptr);
        EXPECT_EQ(title(dialog, Model::kTagMore), "More...");
        EXPECT_EQ(dialog.getControl(Model::kTagProcess)->getFrame(), process);

        // Opened a third time so that the dialog is left expanded; the remembered state checked
        // after the run is the one in force when " Process " is pressed.
        press(dialog, Model::kTagMore);
        press(dialog, Model::kTagProcess);
        return true;
    }, &finished);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(Model::getRememberedExpanded());

    // The next dialog opens as the last one was left with " Process ".
    const bool again = runShownDialog(*gain, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
        // The panel is attached before any button is pressed, so the remembered state is applied
        // while the dialog is being built, including the taller window and the "Less..." title.
        EXPECT_EQ(dialog.getOptionsPanel()->getParent(), dialog.getMainContainer());
        EXPECT_EQ(dialog.getHeight(), H + panelHeight + 4);
        EXPECT_EQ(title(dialog, Model::kTagMore), "Less...");
        press(dialog, Model::kTagCancel);
        return true;
    });
    EXPECT_FALSE(again);
}

// An analysis with controls of its own.
class SetupAnalysis : public PAudioAnalyze {
public:
    // Gives the analysis a setup, so that its missing "Preview" and "More..." buttons come from
    // its being an analysis and not from the lack of a setup.
    PAudioSetup* createSetup() override { return new OptionProcess::Setup; }
};

TEST_F(ProcessDialogWindow, PreviewAndMoreFollowTheWorkItsOptionsAndTheCallersFlag)
{
    // The last three columns are expectations: whether the preview button exists, whether it is
    // enabled, and whether there is a "More..." button. The caller's flag and the work's own
    // permission each disable the preview button but leave it in place; an analysis has no such
    // button at all.
    const struct {
        const char* what;
        int32_t kind; // 0 Gain, 1 a process without options, 2 an analysis
        int32_t flags;
        bool allowed;
        bool preview, enabled, more;
    } cases[] = {
        {"gain", 0, 0, true, true, true, true},
        {"gain without preview", 0, PAudioWork::kNoPreview, true, true, false, true},
        {"gain, preview not allowed", 0, 0, false, true, false, true},
        {"no options", 1, 0, true, true, true, false},
        {"analysis", 2, 0, true, false, false, false},
    };
    // The maker yields no player, so a preview can be started without sound hardware and ends by
    // itself. The fixture's destructor removes the maker again.
    PAudioProcess::installPlayerMaker([](int32_t, int32_t) -> AudioStream* { return nullptr; });
    for (const auto& c : cases) {
        // The casts give the branches of the conditional one common pointer type, which the
        // unrelated class pointers would not have by themselves.
        test::Ref<PAudioWork> work(c.kind == 0 ? static_cast<PAudioWork*>(new PGain)
                                   : c.kind == 1 ? static_cast<PAudioWork*>(new OptionProcess(0))
                                                 : static_cast<PAudioWork*>(new SetupAnalysis));
        over(*work);
        work->setPreviewAllowed(c.allowed);
        bool forced = false;
        runShownDialog(*work, c.flags, [&](PAudioProcessDialog& dialog, int32_t pass) -> bool {
            UControl* preview = dialog.getControl(Model::kTagPreview);
            // The first pass does the checks and starts the preview. Later passes only wait for
            // the button's title, since it is given back by the idle pass and not by the press
            // itself.
            if (pass == 0) {
                EXPECT_EQ(preview != nullptr, c.preview) << c.what;
                EXPECT_EQ(dialog.getControl(Model::kTagMore) != nullptr, c.more) << c.what;
                EXPECT_EQ(dialog.getOptionsPanel() != nullptr, c.more) << c.what;
                if (!preview) {
                    press(dialog, Model::kTagCancel);
                    return true;
                }
                EXPECT_EQ(preview->isEnabled(), c.enabled) << c.what;
                // Pressed in the disabled cases too: the press must leave both the run state and
                // the title as they were, which shows that the disabled state is more than a
                // matter of drawing.
                press(dialog, Model::kTagPreview);
                // A disabled button starts nothing.
                if (!c.enabled) {
                    EXPECT_FALSE(PAudioRunState::instance().previewing) << c.what;
                    EXPECT_EQ(title(dialog, Model::kTagPreview), "Preview") << c.what;
                    press(dialog, Model::kTagCancel);
                    return true;
                }
                EXPECT_EQ(title(dialog, Model::kTagPreview), "Stop") << c.what;
                return false;
            }
            // Without a player the preview ends at once; the idle pass gives the title back.
            if (title(dialog, Model::kTagPreview) != "Preview")
                return false;
            press(dialog, Model::kTagCancel);
            return true;
        }, nullptr, &forced);
        // Has to stay false in each case, so a preview whose title never comes back shows up as a
        // failure here rather than as a test that just ends.
        EXPECT_FALSE(forced) << c.what;
    }
}

TEST_F(ProcessDialogWindow, TheOptionRowsReachTheProcessThroughTheDialogsRules)
{
    // All three option groups are asked for, so the mix, tail and crossfade rows are present
    // together and can be driven in one dialog.
    test::Ref<OptionProcess> work(new OptionProcess(PAudioProcess::kOptionMix | PAudioProcess::kOptionTail |
                                                    PAudioProcess::kOptionCrossfades));
    over(*work);
    // With a remembered expanded state the dialog would open with its panel shown, and the press
    // below would close it instead of opening it.
    Model::resetForTesting();
    runShownDialog(*work, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
        press(dialog, Model::kTagMore);
        float wet = 0, dry = 0;
        // Wet 30 gives dry 70; with Option held only the wet coefficient moves.
        move(dialog, Model::kTagWet, 30);
        work->getMix(wet, dry);
        EXPECT_EQ(shownValue(dialog, Model::kTagDry), 70);
        EXPECT_FLOAT_EQ(wet, 0.3f);
        EXPECT_FLOAT_EQ(dry, 0.7f);
        // The Option key is simulated on the shared controller. It is cleared right after the
        // move, because later moves in this test, and later tests, would otherwise still see it
        // held.
        UController::getController()->setModifierBits(UKeyCode::kOption, true);
        move(dialog, Model::kTagWet, 40);
        UController::getController()->setModifierBits(UKeyCode::kOption, false);
        work->getMix(wet, dry);
        // Wet 40 beside dry 70 adds up to 110, so the two need not add up to 100 while Option is
        // held.
        EXPECT_EQ(shownValue(dialog, Model::kTagDry), 70);
        EXPECT_FLOAT_EQ(wet, 0.4f);
        EXPECT_FLOAT_EQ(dry, 0.7f);

        // A 2-second range without tail: pre + post may not pass 2000 ms.
        const struct {
            int32_t pre, post;
        } limits[] = {{1199, 800}, {1200, 800}, {1201, 799}, {1500, 500}, {2000, 0}, {2001, 0}};
        // Post is put back to 800 first, because the previous row has usually cut it. With pre
        // 1201 the sum would be 2001, so post drops to 799. With pre 2001 post stops at 0 and pre
        // keeps its value: the limit shortens the other crossfade, not the one being moved.
        for (const auto& l : limits) {
            move(dialog, Model::kTagPost, 800);
            move(dialog, Model::kTagPre, l.pre);
            EXPECT_EQ(shownValue(dialog, Model::kTagPost), l.post) << l.pre;
            EXPECT_EQ(work->getPostCrossfadeLength(), l.post) << l.pre;
            EXPECT_EQ(work->getPreCrossfadeLength(), l.pre) << l.pre;
        }
        // The tail must be on and set before the crossfades are moved: 2000 ms of range plus 300
        // ms of tail allow exactly 1500 + 800 = 2300. Without the tail the same pre of 1500 cut
        // post to 500 in the table above.
        move(dialog, Model::kTagTailSwitch, 1);
        move(dialog, Model::kTagTail, 300);
        EXPECT_TRUE(work->isTailEnabled());
        EXPECT_EQ(work->getTailLength(), 300);
        EXPECT_EQ(shownValue(dialog, Model::kTagTailSwitch), 1);
        // With the tail the limit grows by it: post 800 stays beside pre 1500.
        move(dialog, Model::kTagPost, 800);
        move(dialog, Model::kTagPre, 1500);
        EXPECT_EQ(work->getPostCrossfadeLength(), 800);
        move(dialog, Model::kTagPreSwitch, 1);
        EXPECT_TRUE(work->isPreCrossfadeEnabled());
        press(dialog, Model::kTagCancel);
        return true;
    });
}

TEST_F(ProcessDialogWindow, TheNewVersionBoxShowsAndSetsTheCallersFlag)
{
    for (const bool initial : {false, true}) {
        test::Ref<PGain> gain(new PGain);
        over(*gain);
        // The run state keeps a pointer to this local, and setting that pointer is what makes the
        // box appear. The variable therefore has to live until the dialog has closed.
        bool flag = initial;
        PAudioRunState::instance().newVersionFlag = &flag;
        runShownDialog(*gain, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
            UControl* box = dialog.getControl(Model::kTagNewVersion);
            // Checked without a fatal macro because of the callback's return type; the early
            // return below keeps a missing box from being used.
            EXPECT_NE(box, nullptr);
            if (!box)
                return true;
            EXPECT_EQ(box->getValue()->getValue(), initial ? 1 : 0);
            // At the bottom left, above the button rows.
            EXPECT_EQ(box->getFrame().left, 8);
            EXPECT_LT(box->getFrame().bottom, dialog.getControl(Model::kTagMore)->getFrame().top);
            // Moves the box to the opposite of its first state. The flag is compared after the
            // dialog has closed with " Process ", so the test does not fix whether it changes at
            // the click or on closing.
            move(dialog, Model::kTagNewVersion, initial ? 0 : 1);
            press(dialog, Model::kTagProcess);
            return true;
        });
        EXPECT_EQ(flag, !initial);
    }
}

TEST_F(ProcessDialogWindow, TheHelpButtonShowsOnlyWithOnlineHelpAndNamesTheWorksTopic)
{
    // Static because the help handler is a plain function pointer: its lambda can capture nothing,
    // so it can reach a static variable but not a local one.
    static std::vector<std::string> topics;
    for (const bool help : {false, true}) {
        topics.clear();
        // The unary plus turns the lambda into a function pointer, which gives the conditional a
        // common type with nullptr.
        UWindow::setOnlineHelp(help ? +[](const char* topic) { topics.push_back(topic); } : nullptr);
        test::Ref<PGain> gain(new PGain);
        over(*gain);
        runShownDialog(*gain, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
            EXPECT_STREQ(dialog.getHelpTopic().text(), "audioprocess/PGain");
            // The help button is looked for among the window's direct children by its tag, so the
            // test can tell "not there" from "there but not working".
            std::vector<UView*> children;
            dialog.getChildren(children);
            UControl* button = nullptr;
            for (UView* child : children)
                if (auto* control = dynamic_cast<UControl*>(child); control && control->getTag() == lumetra::UModalDialog::kHelpTag)
                    button = control;
            EXPECT_EQ(button != nullptr, help);
            if (button) {
                EXPECT_EQ(button->getFrame().left, 8);
                EXPECT_EQ(button->getFrame().bottom, dialog.getHeight() - 8);
                button->getValue()->changeValue(button->getValue()->getMax());
            }
            press(dialog, Model::kTagCancel);
            return true;
        });
        // Comparing the whole list proves one call with the work's topic when help is on, and no
        // call when it is off.
        EXPECT_EQ(topics, help ? std::vector<std::string>{"audioprocess/PGain"} : std::vector<std::string>{});
    }
    // The handler belongs to the window class and not to one dialog, so it would stay installed
    // for later tests.
    UWindow::setOnlineHelp(nullptr);
}

// A setup view that takes the keys it is given, except Return and Esc.
class KeyView : public UView {
public:
    KeyView() : UView(URect(0, 0, 120, 40), "Keys") {}
    bool onKeyDown(const UKeyCode& key) override
    {
        // Returning false hands the key back to the dialog, which gives Return and Esc their
        // meaning; a view that returned true would swallow them.
        if (key.virtualKey == UKeyCode::kReturn || key.virtualKey == UKeyCode::kEscape)
            return false;
        keys.push_back(key.character);
        return true;
    }
    // Static so that the test can read the keys after the dialog has closed, without needing the
    // view any more. It has to be cleared before each case for the same reason.
    static inline std::vector<int8_t> keys;
};

TEST_F(ProcessDialogWindow, TheSetupViewGetsKeysFirstThenEscapeCancelsAndReturnProcesses)
{
    const struct {
        uint8_t key;
        bool answer;
    } cases[] = {{UKeyCode::kEscape, false}, {UKeyCode::kReturn, true}};
    for (const auto& c : cases) {
        KeyView::keys.clear();
        test::Ref<OptionProcess> work(new OptionProcess(0));
        over(*work);
        // The view of this work only.
        PAudioProcessDialog::registerSetupView("PAudioProcess", [](PAudioWork&, PAudioSetup&) -> UView* {
            return new KeyView;
        });
        // Becomes true only if another pass runs after the key, which means that the window was
        // still open. The expected value at the end is therefore false.
        bool closed = false;
        const bool answer = runShownDialog(*work, 0, [&](PAudioProcessDialog& dialog, int32_t pass) -> bool {
            if (pass == 0) {
                UKeyCode a;
                a.character = 'a';
                // Sent to the dialog and not to the view: true here, together with the recorded
                // 'a', shows that the dialog offers keys to its setup view first.
                EXPECT_TRUE(dialog.onKeyDown(a));
                UKeyCode key;
                key.virtualKey = c.key;
                dialog.onKeyDown(key);
                // Returning false leaves the closing to the key itself; true would end the run and
                // hide a key that did nothing.
                return false;
            }
            // The key closes the window on its own.
            closed = true;
            return false;
        });
        // The registration is kept by class name outside the dialog, so it is taken back before
        // the checks; otherwise other processes without a closer entry would get this view too.
        PAudioProcessDialog::registerSetupView("PAudioProcess", nullptr);
        EXPECT_EQ(answer, c.answer) << int(c.key);
        EXPECT_FALSE(closed) << "the window stayed open after the key";
        // One entry shows that the view recorded the letter but not the Return or Esc that
        // followed.
        EXPECT_EQ(KeyView::keys, std::vector<int8_t>{'a'});
    }
}

TEST_F(ProcessDialogWindow, APluginEditorThatChangesItsSizeMovesThePanelAndTheLeastSize)
{
    // This first dialog exists to leave the expanded state remembered, so that the editor's dialog
    // has something to disregard.
    test::Ref<OptionProcess> work(new OptionProcess(PAudioProcess::kOptionCrossfades));
    over(*work);
    // An editor never starts expanded, whatever the last dialog was left with.
    runShownDialog(*work, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
        press(dialog, Model::kTagMore);
        press(dialog, Model::kTagProcess);
        return true;
    });
    // Fatal, because without a remembered expanded state the later check that the editor opens
    // collapsed would prove nothing.
    ASSERT_TRUE(Model::getRememberedExpanded());
    class EditorProcess : public OptionProcess {
    public:
        EditorProcess() : OptionProcess(PAudioProcess::kOptionCrossfades) {}
        // Differs from the base class's setup only in the editor flag, so the differences in
        // layout below come from that flag.
        PAudioSetup* createSetup() override
        {
            auto* setup = new Setup;
            setup->editor = true;
            return setup;
        }
    };
    test::Ref<EditorProcess> editor(new EditorProcess);
    over(*editor);
    PAudioProcessDialog::registerSetupView("PAudioProcess", [](PAudioWork&, PAudioSetup&) -> UView* {
        return new UView(URect(0, 0, 300, 100), "Editor");
    });
    // An editor's view fills the container from its top left corner: no frame and no margins,
    // unlike the Gain dialog. Hence the panel's top is at 100 + 4 and not at 8 + 100 + 4.
    runShownDialog(*editor, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
        UView* view = dialog.getSetupView();
        EXPECT_FALSE(dialog.getMainContainer()->isA("UFrame"));
        EXPECT_EQ(view->getFrame(), URect(0, 0, 300, 100));
        EXPECT_EQ(dialog.getOptionsPanel()->getParent(), nullptr);
        press(dialog, Model::kTagMore);
        EXPECT_EQ(dialog.getOptionsPanel()->getFrame().top, 100 + 4);
        const int32_t panel = dialog.getOptionsPanel()->getFrame().getHeight() + 4;
        // The part of the window under the container, with the buttons. It is measured before the
        // resize and must be the same after it, as the least height checked below assumes.
        const int32_t below = dialog.getHeight() - dialog.getMainContainer()->getFrame().getHeight();
        // The editor grows by 100 x 50, and the host makes the window follow it.
        view->setFrame(URect(0, 0, 400, 150), true);
        // The view has its new size before the window is resized, as with a real editor. The
        // dialog must then place the panel from the view's present height, 150 + 4, and not from
        // the height it had on opening.
        dialog.setSize(UPoint(dialog.getWidth() + 100, dialog.getHeight() + 50));
        EXPECT_EQ(dialog.getOptionsPanel()->getFrame().top, 150 + 4);
        URect limits;
        dialog.getSizeLimits(limits);
        // The least size is carried in the rectangle's left and top: 400 is the editor's new
        // width, and the least height is its new height plus the panel with its gap plus the
        // button area.
        EXPECT_EQ(limits.left, 400);
        EXPECT_EQ(limits.top, 150 + panel + below);
        press(dialog, Model::kTagCancel);
        return true;
    });
    PAudioProcessDialog::registerSetupView("PAudioProcess", nullptr);
}

// A player that takes every write at once and counts them.
class CountingPlayer : public AudioStreamPlayer {
public:
    CountingPlayer() : AudioStreamPlayer(44100, 2) {}
    bool openInMode(int32_t mode) override { return mode == kAudioOpenReadWrite; }
    // Returning the full count tells the caller that every frame was taken, so the preview is
    // never held up by a full device and goes on to its next block.
    int64_t writeFrames(int64_t count, const void*) override
    {
        // Counts the writes made while event flushing is held, which is what the test waits for; a
        // count of all writes would not show that the hold was in force.
        if (UController::isFlushEventsBlocked())
            ++writesWhileHeld;
        ++writes;
        return count;
    }
    // Static because the maker creates the player and the test never gets a pointer to it; atomic
    // so that the counts stay correct if playing and checking happen on different threads.
    static inline std::atomic<int32_t> writes{0};
    static inline std::atomic<int32_t> writesWhileHeld{0};
};

// Stop then Cancel, or Cancel while it plays: the window stays until the preview has ended
// and closes on the idle pass after it.
TEST_F(ProcessDialogWindow, APreviewHoldsEventFlushingAndTheWindowWaitsForItsEnd)
{
    PAudioProcess::installPlayerMaker([](int32_t, int32_t) -> AudioStream* { return new CountingPlayer; });
    for (const bool cancelWhilePlaying : {false, true}) {
        // Reset for both rounds, or the counts of the first would satisfy the second's wait before
        // its preview had written anything.
        CountingPlayer::writes = 0;
        CountingPlayer::writesWhileHeld = 0;
        test::Ref<PGain> gain(new PGain);
        over(*gain);
        std::vector<std::string> seen;
        // The callback runs as a small state machine: 0 starts the preview, 1 waits until it plays
        // and then stops or cancels, 2 waits for its end, 3 does nothing more and lets the window
        // close by itself.
        int32_t stage = 0;
        bool finished = false;
        bool openAfterCancel = false;
        bool forced = false;
        const bool answer = runShownDialog(*gain, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
            switch (stage) {
            case 0:
                press(dialog, Model::kTagPreview);
                seen.push_back(title(dialog, Model::kTagPreview));
                stage = 1;
                return false;
            case 1:
                // Playing: wait for writes made while flushing is held.
                if (CountingPlayer::writesWhileHeld < 3)
                    return false;
                // The window may not close while the preview plays.
                EXPECT_FALSE(dialog.canClose());
                if (cancelWhilePlaying) {
                    press(dialog, Model::kTagCancel);
                    // Read right after the press: the cancel is accepted, but the model must not
                    // be closed yet because the preview still runs.
                    openAfterCancel = !dialog.getModel()->isClosed();
                    stage = 3;
                    return false;
                }
                // While playing, the button is titled "Stop", and pressing the same control again
                // asks the preview to end.
                press(dialog, Model::kTagPreview);
                stage = 2;
                return false;
            case 2:
                // The idle pass sees the end and gives the title back.
                if (title(dialog, Model::kTagPreview) != "Preview" || PAudioRunState::instance().previewing)
                    return false;
                seen.push_back(title(dialog, Model::kTagPreview));
                EXPECT_TRUE(dialog.canClose());
                // Cancel comes only after both the title and the run state show the end, so this
                // round tests a plain closing with nothing left to wait for.
                press(dialog, Model::kTagCancel);
                return true;
            default:
                // Cancelled while playing: the idle pass closes the window once the preview ended.
                return false;
            }
        }, &finished, &forced);
        EXPECT_FALSE(forced) << cancelWhilePlaying;
        // In the cancel round the callback never returns true, so finished stays false and the
        // window's own closing ends the run.
        EXPECT_EQ(finished, !cancelWhilePlaying) << cancelWhilePlaying;
        EXPECT_FALSE(answer);
        EXPECT_EQ(openAfterCancel, cancelWhilePlaying);
        const std::vector<std::string> titles =
            cancelWhilePlaying ? std::vector<std::string>{"Stop"} : std::vector<std::string>{"Stop", "Preview"};
        // The cancel round records only "Stop", since its callback does not look at the title
        // again after the press.
        EXPECT_EQ(seen, titles);
        EXPECT_GE(CountingPlayer::writesWhileHeld.load(), 3);
        // Checked after the window is gone: a hold left in place would stop event flushing for
        // whatever runs next.
        EXPECT_FALSE(UController::isFlushEventsBlocked());
        EXPECT_FALSE(PAudioRunState::instance().previewing);
        EXPECT_FALSE(gain->isProcessing());
    }
}

}} // namespace
} // namespace lumetra::testing
