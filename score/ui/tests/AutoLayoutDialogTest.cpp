// The "Auto Layout" dialog on the UI test host: its three values by name and tag, the number
// remembered at once and across a settings reload, OK and Cancel (also as Return and Esc on
// the skin's dialog), the progress display an auto layout runs under, and the note values.
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/model/ScoreSeams.h"
#include "score/ui/AutoLayoutDialog.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/UProgressDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The remembered number, the settings pool, the loaded skin and the progress display all outlive a
// single test, so this fixture puts each of them back.
class AutoLayoutDialogTest : public WindowTest {
protected:
    // The configuration folder is redirected before the pool is reset, so whatever a test saves
    // and loads stays inside its own temporary folder.
    AutoLayoutDialogTest()
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        // The saver is added after the reset, so it belongs to the pool that the test goes on to
        // save and load.
        AutoLayoutBars::addSaver();
        AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
    }
    ~AutoLayoutDialogTest() override
    {
        // A test that stops at a failed ASSERT can leave the progress display open. Closing is
        // harmless when none is open, so it is done for every test.
        runAutoLayoutHook(nullptr, ScoreEditHelper::kAutoLayoutCloseProgress, 0, 0);
        UIWizard::resetForTests();
        FDefaultPool::resetForTesting();
        AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // A failed ASSERT in here only leaves this helper; the calling test carries on and fails at
    // its own checks.
    static void reloadSettings()
    {
        ASSERT_TRUE(FDefaultPool::save());
        // The number is put back to the default between saving and loading, so a right value
        // afterwards can only have come from the stored settings: 12 is saved, 8 stands in
        // between, 12 returns.
        AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
        ASSERT_TRUE(FDefaultPool::load("Defaults", "Lumetra", 1));
        ASSERT_TRUE(FDefaultPool::applyLoaded());
    }

    TempFolder dir;
};

TEST_F(AutoLayoutDialogTest, TheValuesAnswerByNameAndTagAndOkOrCancelEndsIt)
{
    auto* dialog = new AutoLayoutDialog;
    // Tag and name must lead to the same value object, not just to equal ones, so the pointers are
    // compared.
    for (const auto& [name, tag] : {std::pair{"OK", 1}, std::pair{"Cancel", -1}, std::pair{"value", 20}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(dialog->findValue(name, 0), nullptr);
        EXPECT_EQ(dialog->findValue(name, 0), dialog->valueForTag(tag));
        EXPECT_EQ(dialog->findValue(name, 0)->getTag(), tag);
    }
    // Names are matched with their case, and a tag that no value carries gives null.
    EXPECT_EQ(dialog->findValue("ok", 0), nullptr);
    EXPECT_EQ(dialog->valueForTag(0), nullptr);
    UValue* value = dialog->findValue("value", 0);
    EXPECT_EQ(value->getValue(), 8) << "nothing saved yet";
    // 1 and 20 are the bounds; the value follows at once into the remembered number.
    for (const auto& [set, kept] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}, std::pair{19, 19},
                                    std::pair{20, 20}, std::pair{21, 20}}) {
        // The value clamps what it is given before passing it on: 0 is remembered as 1 and 21 as
        // 20.
        value->changeValue(set);
        EXPECT_EQ(AutoLayoutBars::instance().bars, kept) << set;
    }
    value->changeValue(12);
    // Cancel gives 0, which no accepted number can be because the lowest is 1. The 12 is still
    // held by the dialog, so OK pressed afterwards returns it.
    dialog->findValue("Cancel", 0)->changeValue(1);
    EXPECT_EQ(dialog->result(), 0);
    dialog->findValue("OK", 0)->changeValue(1);
    EXPECT_EQ(dialog->result(), 12);
    dialog->release();
}

// 12 chosen survives a reload of the settings; a stored number past the bounds comes back at
// the nearest bound.
TEST_F(AutoLayoutDialogTest, TheNumberIsRememberedWithTheSettings)
{
    // The temporary folder holds no settings yet, so loading reports false, while applying what
    // little there is still succeeds.
    EXPECT_FALSE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    auto* dialog = new AutoLayoutDialog;
    dialog->findValue("value", 0)->changeValue(12);
    dialog->findValue("OK", 0)->changeValue(1);
    dialog->release();
    reloadSettings();
    EXPECT_EQ(AutoLayoutBars::instance().bars, 12);
    auto* next = new AutoLayoutDialog;
    EXPECT_EQ(next->findValue("value", 0)->getValue(), 12) << "the next dialog starts at 12";
    next->release();
    for (const auto& [stored, read] : {std::pair{0, 1}, std::pair{21, 20}, std::pair{-5, 1}, std::pair{20, 20}}) {
        // The number is assigned directly, past the dialog's clamping value, so the settings round
        // trip itself has to bring -5 to 1 and 21 to 20.
        AutoLayoutBars::instance().bars = int16_t(stored);
        reloadSettings();
        EXPECT_EQ(AutoLayoutBars::instance().bars, read) << stored;
    }
}

// The skin's dialog run modally by the hook: Return is OK with the number, Esc is Cancel.
TEST_F(AutoLayoutDialogTest, TheSkinsDialogRunsModallyFromTheHook)
{
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    AutoLayoutBars::instance().bars = 6;
    // The keys are scripted before the hook is called, because the modal run returns only once the
    // dialog has ended.
    host.hold(400);
    host.key(ui::kKeyReturn).hold(100);
    EXPECT_EQ(runAutoLayoutHook(nullptr, ScoreEditHelper::kAutoLayoutDialog, 0, 0), 6);
    host.hold(400);
    host.key(ui::kKeyEscape).hold(100);
    // The remembered number is 6 here as well, so the 0 shows that Esc was taken as Cancel.
    EXPECT_EQ(runAutoLayoutHook(nullptr, ScoreEditHelper::kAutoLayoutDialog, 0, 0), 0);
}

// The dialog as the program's skin lays it out: the bars' label and box, Cancel and OK.
TEST_F(AutoLayoutDialogTest, TheDialogAsItIsSeen)
{
    // The font mode and the schemes are global: they are set before anything is drawn and put back
    // at the end of the test.
    raster::setTestFontMode(true);
    auto* made = new UScheme;
    // One scheme fills all three places, and the test gives up its own reference straight
    // afterwards.
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    AutoLayoutBars::instance().bars = 12;
    const std::function<raster::PixelMap()> screen = [this] {
        // Pending drawing is flushed first, so that the copied picture shows the finished dialog.
        host.server().flush();
        return copyOf(host.server().composite());
    };
    // The run blocks while the dialog is up, so the picture has to be taken from inside the
    // capture and not after the call.
    const raster::PixelMap shown = captureModalDialog(host.server(), screen, [] { AutoLayoutDialog::run(); });
    expectGolden(shown, LUMETRA_SCORE_UI_TEST_DATA, "auto-layout-dialog", 0);
    UScheme::resetSchemes();
    raster::setTestFontMode(false);
}

// One progress display from mode 1 to mode 4; its Abort sets the flag it was opened with.
TEST_F(AutoLayoutDialogTest, TheProgressDisplayOpensFollowsAndCloses)
{
    runAutoLayoutHook(nullptr, ScoreEditHelper::kAutoLayoutCloseProgress, 0, 0);
    EXPECT_EQ(autoLayoutProgress(), nullptr) << "closing with none open does nothing";
    uint8_t abort = 0;
    EXPECT_EQ(runAutoLayoutHook(&abort, ScoreEditHelper::kAutoLayoutOpenProgress, 1, 5), 0);
    UProgressDialog* progress = autoLayoutProgress();
    ASSERT_NE(progress, nullptr);
    runAutoLayoutHook(&abort, ScoreEditHelper::kAutoLayoutOpenProgress, 1, 5);
    EXPECT_EQ(autoLayoutProgress(), progress) << "one display at a time";
    // The last two arguments become the bar's value and its maximum, so a call may change the
    // maximum too, here to 6.
    runAutoLayoutHook(&abort, ScoreEditHelper::kAutoLayoutProgress, 3, 6);
    EXPECT_EQ(progress->getBar()->getValue()->getValue(), 3);
    EXPECT_EQ(progress->getBar()->getValue()->getMax(), 6);
    // Numbers that stand for no progress step return 0 and leave the open display alone.
    for (const int16_t other : {int16_t(0), int16_t(3), int16_t(5), int16_t(-2)})
        EXPECT_EQ(runAutoLayoutHook(&abort, other, 1, 1), 0) << other;
    EXPECT_EQ(autoLayoutProgress(), progress);
    UControl* button = UDialogController::findControlByTag(progress, UProgressDialog::kAbortTag);
    ASSERT_NE(button, nullptr);
    // The button's value is changed directly, without a mouse press. The flag is a local of this
    // test, so the display that writes to it is closed before the test returns.
    button->getValue()->changeValue(1);
    EXPECT_EQ(abort, 1);
    runAutoLayoutHook(&abort, ScoreEditHelper::kAutoLayoutCloseProgress, 0, 0);
    EXPECT_EQ(autoLayoutProgress(), nullptr);
}

TEST(NoteValueListTest, TheTenValuesAndTheirTicks)
{
    NoteValueList list;
    ASSERT_EQ(list.countStrings(), NoteValueList::kEntries);
    // The last five entries are two thirds of the first five in the same order: 480 gives 320,
    // five places further on.
    const int32_t ticks[] = {30, 60, 120, 240, 480, 20, 40, 80, 160, 320};
    const char* labels[] = {"64 ", "32 ", "16 ", " 8 ", " 4 ", "64T", "32T", "16T", " 8T", " 4T"};
    for (int32_t i = 0; i < NoteValueList::kEntries; ++i) {
        EXPECT_EQ(NoteValueList::ticksAt(i), ticks[i]) << i;
        EXPECT_STREQ(list.getStringAt(i), labels[i]) << i;
    }
    // An index just outside either end gives 0 ticks instead of reading past the table.
    EXPECT_EQ(NoteValueList::ticksAt(-1), 0);
    EXPECT_EQ(NoteValueList::ticksAt(NoteValueList::kEntries), 0);
    list.selectTicks(320);
    EXPECT_EQ(list.getValue(), 9);
    EXPECT_EQ(list.selectedTicks(), 320);
    list.selectTicks(100);
    EXPECT_EQ(list.getValue(), 9) << "no entry of 100 ticks: the selection stays";
    // Going back to the first entry shows that the failed search for 100 left the list usable.
    list.selectTicks(30);
    EXPECT_EQ(list.selectedTicks(), 30);
}

}} // namespace
} // namespace lumetra::testing
