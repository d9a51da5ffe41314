// The score window's text settings panel as a user reaches it: MIDI > Scores > "Font
// Settings..." opens it beside the score on the selected bar number's font, a size typed
// into its field and applied changes the bar numbers, the score window's close box takes the
// panel with it, and the next score window brings it back where it stood; open, it follows
// the text a click selects.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "score/data/ScTextAttrib.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFontCommands.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreTextSettings.h"
#include "score/editor/UScoreView.h"
#include "score/elements/SysName.h"
#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScorePanels.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

raster::Point centreOfRect(const raster::Rect& rect) { return raster::pt(rect.left + rect.width() / 2, rect.top + rect.height() / 2); }

// The centre of the panel's control of that value, on the screen.
raster::Point centreOfControl(UView& root, UValue* value)
{
    std::vector<UView*> pending{&root};
    while (!pending.empty()) {
        UView* view = pending.back();
        pending.pop_back();
        if (auto* control = dynamic_cast<UControl*>(view); control && control->getValue() == value) {
            UPoint at(view->getFrame().getWidth() / 2, view->getFrame().getHeight() / 2);
            view->localToGlobal(at);
            return raster::pt(at.x, at.y);
        }
        std::vector<UView*> children;
        view->getChildren(children);
        pending.insert(pending.end(), children.begin(), children.end());
    }
    ADD_FAILURE() << "no control shows the value";
    return raster::pt(0, 0);
}

// The first bar number of the score, selected as a click on it would; its global font.
int16_t selectFirstBarNumber(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElBarnum) {
                score->setSelected(e, staff, true);
                frame.selectionChanged();
                return ScoreFontCommands::globalFontOfKind(kElBarnum);
            }
    return -1;
}

// The centre of the first staff's first shown element of that kind, on the desktop; (0, 0)
// when the staff shows none.
UPoint elementOnDesktop(ScoreFrame& frame, int16_t kind)
{
    Score* score = frame.getScore();
    Voice* staff = score ? score->firstStaff : nullptr;
    for (El* e = staff ? staff->firstElement() : nullptr; e && !e->isListEnd(); e = e->next)
        if (ScRect box; e->getKind() == kind && e->getBounds(box, 1)) {
            const ScRect d = staff->rectToDevice(box);
            UPoint at((d.left + d.right) / 2, (d.top + d.bottom) / 2);
            frame.getView()->localToGlobal(at);
            return at;
        }
    return UPoint(0, 0);
}

class ScorePanelsInTheProgram : public AppTest {};

TEST_F(ScorePanelsInTheProgram, TheFontSettingsChangeTheSelectedTextAndTheirPanelComesBackWithTheNextScoreWindow)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    UWindow* window = nullptr;
    ScoreFrame* frame = nullptr;
    ScorePanel* panel = nullptr;
    ScTextSettingsController* settings = nullptr;
    // The bar numbers' global font.
    int16_t font = -1;
    const auto namesSize = [&] {
        const ScFontDesc* names = ScTextSet::global().getFontDesc(font);
        return names ? names->size : int16_t(-1);
    };
    int16_t sizeBefore = -1;
    UPoint placed;
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            frame = settledScoreFrame(host);
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!frame || windows.empty())
                return false;
            window = windows.front().window;
            EXPECT_EQ(findOpenScorePanel(ScTextSettingsController::kPanelNumber), nullptr);
            font = selectFirstBarNumber(*frame);
            EXPECT_GE(font, 0) << "a bar number to select";
            sizeBefore = namesSize();
            EXPECT_GT(sizeBefore, 0);
            EXPECT_NE(sizeBefore, 16);
            return host.scriptMenuChoice({"MIDI", "Scores", "Font Settings..."});
        },
        [&] {
            panel = findOpenScorePanel(ScTextSettingsController::kPanelNumber);
            if (!scriptPlayed(host) || !panel)
                return false;
            settings = dynamic_cast<ScTextSettingsController*>(panel->getController());
            EXPECT_NE(settings, nullptr);
            EXPECT_STREQ(panel->getName().text(), "Font Settings");
            EXPECT_EQ(panel->getParentWindow(), window);
            EXPECT_EQ(panel->getPosition(), UPoint(50, 50)) << "a new record's place";
            if (!settings)
                return true;
            EXPECT_EQ(settings->getDescription().size, sizeBefore) << "the staff name's font";
            // The field's text deleted from its end and the size typed, then Apply.
            host.click(centreOfControl(*panel, settings->getValue(nullptr, ScTextSettingsController::kSizeString))).hold(200);
            for (int i = 0; i < 4; ++i)
                host.key(ui::kKeyRight);
            for (int i = 0; i < 6; ++i)
                host.key(ui::kKeyDelete);
            host.type("16\r").hold(200);
            host.click(centreOfControl(*panel, settings->getValue(nullptr, ScTextSettingsController::kApply))).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || namesSize() == sizeBefore)
                return false;
            EXPECT_EQ(settings->getDescription().size, 16);
            EXPECT_EQ(namesSize(), 16) << "the bar numbers' font took the size";
            if (frame->rebuildPending() || frame->updatePending() || !panel->getInvalidArea().isEmpty() ||
                !window->getInvalidArea().isEmpty())
                return false;
            host.server().flush();
            expectGolden(host.server().captureWindow(nativeOf(panel)), LUMETRA_APP_TEST_DATA, "score-text-settings-panel");
            expectGolden(cropped(host.server().composite(), window->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-text-settings-applied");
            panel->setPosition(UPoint(620, 80));
            placed = panel->getPosition();
            host.click(centreOfRect(nativeOf(window)->closeBoxRect())).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !openScoreWindows().empty())
                return false;
            IDString* state = findScorePanelState(ScTextSettingsController::kPanelNumber);
            EXPECT_NE(state, nullptr);
            if (state) {
                EXPECT_EQ(state->open, 1) << "closed with its score window: still open";
                EXPECT_EQ(state->position, placed);
                EXPECT_STREQ(state->text(), "CreateTextPanel");
            }
            return host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"});
        },
        [&] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!scriptPlayed(host) || windows.empty())
                return false;
            ScorePanel* again = findOpenScorePanel(ScTextSettingsController::kPanelNumber);
            if (!again)
                return false;
            EXPECT_EQ(again->getParentWindow(), windows.front().window);
            EXPECT_EQ(again->getPosition(), placed);
            return true;
        },
    };
    runSteps(*application, steps);
    // The bar numbers' font is the program's: the next program in this process starts from it.
    if (ScFontDesc* names = ScTextSet::global().getFontDesc(font); names && sizeBefore > 0)
        names->size = sizeBefore;
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// With the score setup's option 0x800 the panel closes after its Apply: on the pass after the
// click, since the button that ran Apply still runs inside the panel when Apply returns.
TEST_F(ScorePanelsInTheProgram, ApplyClosesTheFontSettingsUnderTheSetupsOptionAndMarksThemClosed)
{
    constexpr int32_t kCloseAfterApply = 0x800;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    UWindow* window = nullptr;
    ScoreFrame* frame = nullptr;
    int16_t font = -1;
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            frame = settledScoreFrame(host);
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!frame || windows.empty())
                return false;
            window = windows.front().window;
            font = selectFirstBarNumber(*frame);
            ScoreSetup::global().options |= kCloseAfterApply;
            return host.scriptMenuChoice({"MIDI", "Scores", "Font Settings..."});
        },
        [&] {
            ScorePanel* panel = findOpenScorePanel(ScTextSettingsController::kPanelNumber);
            if (!scriptPlayed(host) || !panel)
                return false;
            auto* settings = dynamic_cast<ScTextSettingsController*>(panel->getController());
            EXPECT_NE(settings, nullptr);
            if (!settings)
                return true;
            host.click(centreOfControl(*panel, settings->getValue(nullptr, ScTextSettingsController::kApply))).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || findOpenScorePanel(ScTextSettingsController::kPanelNumber))
                return false;
            const IDString* state = findScorePanelState(ScTextSettingsController::kPanelNumber);
            EXPECT_NE(state, nullptr);
            if (state) {
                EXPECT_EQ(state->open, 0) << "closed by Apply, as by its close box";
            }
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            EXPECT_EQ(windows.size(), 1u);
            if (!windows.empty()) {
                EXPECT_EQ(windows.front().window, window) << "the score window stays";
            }
            return true;
        },
    };
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    EXPECT_GE(font, 0);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The panel open, a click on a text of the score shows that text's font and size in it; a
// click on another text, in another font, and it follows.
TEST_F(ScorePanelsInTheProgram, TheFontSettingsFollowTheTextClickedWhileTheyAreOpen)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScFontDesc* numbersFont = nullptr;
    ScFontDesc* namesFont = nullptr;
    ScFontDesc namesBefore, numbersBefore;
    int32_t numbersRow = -1, namesRow = -1;
    // The program's font table is made at its start: then the staff names are given a font
    // and size of their own, so that the panel's change shows.
    const auto setFonts = [&] {
        const ScFontTable* table = getScoreFontTable();
        const int16_t numbers = ScoreFontCommands::globalFontOfKind(kElBarnum);
        numbersFont = ScTextSet::global().getFontDesc(numbers);
        namesFont = ScTextSet::global().getFontDesc(SysName::kTextStyle);
        if (!table || table->count() < 2 || !numbersFont || !namesFont || numbers == SysName::kTextStyle) {
            ADD_FAILURE() << "two fonts, and the bar numbers' and staff names' descriptions";
            namesFont = nullptr;
            return;
        }
        namesBefore = *namesFont;
        numbersBefore = *numbersFont;
        // A description without a font name of the table's is in the default font.
        numbersRow = table->indexOf(numbersFont->getFontName());
        if (numbersRow < 0)
            numbersRow = table->defaultIndex();
        namesRow = numbersRow == 0 ? 1 : 0;
        // Sizes apart from the panel's first (the default text's); the names small enough
        // to stay clear of the bar number beside them.
        numbersFont->size = 13;
        namesFont->takeFontName(table->nameAt(namesRow));
        namesFont->size = 8;
    };
    ScoreFrame* frame = nullptr;
    ScTextSettingsController* settings = nullptr;
    struct Shown {
        int32_t font = -1;
        std::string size;
    };
    const auto shown = [&] {
        Shown out;
        if (UValue* font = settings->getValue(nullptr, ScTextSettingsController::kFont))
            out.font = font->getValue();
        if (auto* size = dynamic_cast<UStringValue*>(settings->getValue(nullptr, ScTextSettingsController::kSizeString)))
            out.size = size->getText().text();
        return out;
    };
    Shown onNumber, onName;
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            ScoreFrame* editing = settledScoreFrame(host);
            if (!editing || openScoreWindows().empty())
                return false;
            // Page mode shows each staff's name.
            return host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"});
        },
        [&] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            UScoreView* view = windows.empty() ? nullptr : windows.front().unit->getScoreView();
            frame = view ? view->getScoreFrame() : nullptr;
            if (!scriptPlayed(host) || !frame || !frame->getScore() || !frame->getScore()->pageMode())
                return false;
            host.moveTo(raster::pt(300, 300)).hold(100);
            return true;
        },
        // The pages laid out, with each line's staff names.
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Auto Layout..."}); },
        [&] {
            host.hold(400).key(ui::kKeyReturn).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !frame->getScore()->layout.tree || frame->rebuildPending() ||
                frame->updatePending() || elementOnDesktop(*frame, kElSysName) == UPoint(0, 0))
                return false;
            setFonts();
            return !namesFont || host.scriptMenuChoice({"MIDI", "Scores", "Font Settings..."});
        },
        [&] {
            ScorePanel* panel = findOpenScorePanel(ScTextSettingsController::kPanelNumber);
            if (namesFont && (!scriptPlayed(host) || !panel))
                return false;
            settings = panel ? dynamic_cast<ScTextSettingsController*>(panel->getController()) : nullptr;
            EXPECT_NE(settings, nullptr);
            if (!settings)
                return true;
            // The panel moved off the score's first line, where it opened.
            panel->setPosition(UPoint(620, 420));
            const UPoint number = elementOnDesktop(*frame, kElBarnum);
            EXPECT_NE(number, UPoint(0, 0)) << "a bar number to click";
            host.click(raster::pt(number.x, number.y)).hold(300);
            return true;
        },
        [&] {
            if (!settings)
                return true;
            if (!scriptPlayed(host))
                return false;
            onNumber = shown();
            const UPoint name = elementOnDesktop(*frame, kElSysName);
            EXPECT_NE(name, UPoint(0, 0)) << "a staff name to click";
            host.click(raster::pt(name.x, name.y)).hold(300);
            return true;
        },
        [&] {
            if (!settings)
                return true;
            if (!scriptPlayed(host))
                return false;
            onName = shown();
            return true;
        },
    };
    runSteps(*application, steps);
    // The texts' fonts are the program's: the next program in this process starts from them.
    if (namesFont) {
        *namesFont = namesBefore;
        *numbersFont = numbersBefore;
    }
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    EXPECT_EQ(onNumber.font, numbersRow) << "the bar number's font";
    EXPECT_EQ(onNumber.size, "13");
    EXPECT_EQ(onName.font, namesRow) << "the staff name's font";
    EXPECT_EQ(onName.size, "8");
}

}} // namespace
} // namespace lumetra::testing
