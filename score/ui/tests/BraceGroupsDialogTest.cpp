// The "Braces and Brackets" dialog: the groups it reads from the masks and writes back, Add
// in place of the groups it overlaps, Remove, the text that lists them, the 64 tracks the
// masks hold, and the dialog as the skin shows it.
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/ui/BraceGroupsDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "persistence/files/FPath.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Groups = std::vector<std::pair<int32_t, int32_t>>;

std::vector<std::string> tracksNamed(int32_t count)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back("T" + std::to_string(i + 1));
    return names;
}

void setBit(int32_t (&mask)[BraceGroupsDialog::kWords], int32_t bit)
{
    mask[bit / 32] = int32_t(uint32_t(mask[bit / 32]) | 1u << (bit % 32));
}

// Chooses kind, from and to as the menus would, then presses Add or Remove.
void press(BraceGroupsDialog& dialog, int32_t kind, int32_t from, int32_t to, bool add)
{
    dialog.kindValue()->changeValue(kind);
    dialog.fromValue()->changeValue(from);
    dialog.toValue()->changeValue(to);
    (add ? dialog.addValue() : dialog.removeValue())->changeValue(1);
}

TEST(BraceGroupsDialogTest, TheMasksReadAsGroupsAndAddReplacesWhatItOverlaps)
{
    int32_t brackets[BraceGroupsDialog::kWords] = {}, braces[BraceGroupsDialog::kWords] = {};
    // A brace over tracks 1-2 (slots 0 to 2), a bracket at track 3 alone, a bracket opened at
    // track 4 and never closed (no group).
    setBit(braces, 0);
    setBit(braces, 3);
    setBit(brackets, 4);
    setBit(brackets, 5);
    setBit(brackets, 6);
    auto* dialog = new BraceGroupsDialog(tracksNamed(5), brackets, braces);
    EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBrace), (Groups{{0, 1}}));
    EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBracket), (Groups{{2, 2}}));
    EXPECT_EQ(dialog->describe(), "Braces 1-2; Brackets 3");
    EXPECT_EQ(dialog->bracketMask()[0], 0x30) << "the unclosed opening is dropped";

    // From after To: the same group. It takes the place of the brace it overlaps.
    press(*dialog, BraceGroupsDialog::kBrace, 3, 1, true);
    EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBrace), (Groups{{1, 3}}));
    EXPECT_EQ(dialog->braceMask()[0], int32_t(1u << 2 | 1u << 7));
    // A bracket beside it, not overlapping the other kind's groups' effect on its own.
    press(*dialog, BraceGroupsDialog::kBracket, 0, 1, true);
    EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBracket), (Groups{{0, 1}, {2, 2}}));
    EXPECT_EQ(dialog->describe(), "Braces 2-4; Brackets 1-2, 3");
    // Remove takes out every group of the kind that the tracks touch.
    press(*dialog, BraceGroupsDialog::kBracket, 1, 2, false);
    EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBracket), (Groups{}));
    press(*dialog, BraceGroupsDialog::kBrace, 4, 4, false);
    EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBrace), (Groups{{1, 3}})) << "track 5 touches none";
    press(*dialog, BraceGroupsDialog::kBrace, 3, 3, false);
    EXPECT_EQ(dialog->describe(), "No braces or brackets");
    dialog->release();
}

// The masks hold two bits for each of 64 tracks: a group ends at the last of them, a 65th
// track is not offered.
TEST(BraceGroupsDialogTest, TheLastTrackTheMasksHoldTakesAGroup)
{
    int32_t none[BraceGroupsDialog::kWords] = {};
    struct Case {
        int32_t tracks;
        int32_t offered;
    };
    for (const Case c : {Case{63, 63}, Case{64, 64}, Case{65, 64}}) {
        auto* dialog = new BraceGroupsDialog(tracksNamed(c.tracks), none, none);
        EXPECT_EQ(static_cast<UStringListValue*>(dialog->fromValue())->countStrings(), c.offered) << c.tracks;
        press(*dialog, BraceGroupsDialog::kBracket, c.offered - 2, c.offered - 1, true);
        EXPECT_EQ(dialog->groups(BraceGroupsDialog::kBracket), (Groups{{c.offered - 2, c.offered - 1}})) << c.tracks;
        const int32_t lastBit = 2 * (c.offered - 1) + 1;
        EXPECT_NE(uint32_t(dialog->bracketMask()[lastBit / 32]) & (1u << (lastBit % 32)), 0u) << c.tracks;
        dialog->release();
    }
}

class BraceGroupsDialogOnScreen : public WindowTest {
protected:
    ~BraceGroupsDialogOnScreen() override { UIWizard::resetForTests(); }
};

// OK hands the groups back, Cancel leaves the masks; the dialog as the skin lays it out.
TEST_F(BraceGroupsDialogOnScreen, OkHandsTheGroupsBackAndTheDialogIsSeen)
{
    raster::setTestFontMode(true);
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    int32_t brackets[BraceGroupsDialog::kWords] = {}, braces[BraceGroupsDialog::kWords] = {};
    setBit(braces, 0);
    setBit(braces, 3);
    const std::function<raster::PixelMap()> screen = [this] {
        host.server().flush();
        return copyOf(host.server().composite());
    };
    bool accepted = false;
    const raster::PixelMap shown = captureModalDialog(host.server(), screen, [&] {
        bool names = true;
        accepted = BraceGroupsDialog::run({"Piano", "Bass", "Strings"}, brackets, braces, names);
    });
    expectGolden(shown, LUMETRA_SCORE_UI_TEST_DATA, "brace-groups-dialog", 0);
    EXPECT_FALSE(accepted) << "the capture closes it as Cancel";
    EXPECT_EQ(braces[0], 0x9);
    UScheme::resetSchemes();
    raster::setTestFontMode(false);
}

}} // namespace
} // namespace lumetra::testing
