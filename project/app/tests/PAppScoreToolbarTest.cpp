// The score window's tool bar and icon bar as a user reaches them: clicks on the note value
// buttons choose the insert length and the note tool, a click in the score inserts a note of
// that length, a key command chooses a tool, and the icon bar's switch takes the bar away.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "foundation/containers/CmArray.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GToolButton.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/MDataNode.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "score/editor/ScToolbar.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNoteCursors.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Notes = ScoreNotes;

// The centre of a view on the screen.
raster::Point centreOf(UView* view)
{
    UPoint at(view->getFrame().getWidth() / 2, view->getFrame().getHeight() / 2);
    view->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

UView* switchWithTip(UView& root, const char* tip)
{
    std::vector<UView*> children;
    root.getChildren(children);
    for (UView* child : children) {
        if (child->getToolTip().compare(tip) == 0)
            return child;
        if (UView* found = switchWithTip(*child, tip))
            return found;
    }
    return nullptr;
}

// The three-track demo with the program's resource store beside its skin, so that the icon
// bar's cells have their frames as in the installed program.
bool importWithResources(const std::filesystem::path& folder, const std::string& project)
{
    const char* contents = std::getenv("LUMETRA_CONTENTS");
    if (!contents)
        return false;
    const std::filesystem::path store = std::filesystem::path(LUMETRA_DEFAULT_SKIN_ARCHIVE).parent_path() / "rsrc";
    std::error_code error;
    std::filesystem::copy(store, std::filesystem::path(contents) / "Resources" / "rsrc",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error && importThreeTrackFile(folder, project);
}

class ScoreToolbarInTheProgram : public AppTest {};

// Dotted, then the eighth in the icon bar: the insert length is the dotted eighth (20) and the
// note tool is chosen in the tool group; a click over the melody's third note inserts a G of
// 360 ticks. A key given to "Tool 1" chooses the select tool; the icon bar's switch takes the
// bar away and the score moves up by its height.
TEST_F(ScoreToolbarInTheProgram, TheIconBarsDottedEighthIsInsertedAndTheSwitchesRebuildTheStrip)
{
    PApplication* application = startOnTheDemo(&importWithResources);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScoreEditController* unit = nullptr;
    Notes melody;
    int32_t paneTop = 0;
    constexpr uint8_t kToolKey = ui::kShift | ui::kOption | ui::kCommand;
    std::vector<AppStep> steps = {
        [&] {
            parts = threeTrackParts(activeProjectOf(*application));
            return scriptSelectThreeParts(host, activeProjectOf(*application));
        },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!scriptPlayed(host) || windows.empty())
                return false;
            unit = windows.front().unit;
            frame = unit->getScoreView()->getScoreFrame();
            if (!frame->getScore() || !shownNoteOf(frame, parts.front(), 960) || !unit->getToolbar())
                return false;
            melody = scoreNotesOf(parts[0]);
            ScToolbar& bar = *unit->getToolbar();
            EXPECT_EQ(bar.getFrame().getHeight(), ScToolbar::heightFor(7)) << "the info line and the icon bar";
            EXPECT_NE(bar.getInfoLine(), nullptr);
            host.click(centreOf(noteValueButton(bar, ScNoteValues::kDottedTag))).hold(200);
            host.click(centreOf(noteValueButton(bar, 8))).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            ScStatusValues* status = unit->getStatusValues();
            EXPECT_EQ(status->getInsertLengthValue()->getValue(), 20);
            EXPECT_EQ(status->getNoteValues()->getTicks(), 360);
            CmArray groups(0, 2);
            unit->getToolbar()->collectViews("GToolGroup", groups);
            EXPECT_EQ(groups.getCount(), 1);
            if (groups.getCount() == 1) {
                auto* tools = static_cast<GToolGroup*>(groups.at(0));
                const GTool* shown = tools->getTool(tools->getSelectedIndex());
                EXPECT_TRUE(shown && shown->isA("PNoteTool"));
            }
            // Two steps over the third note's head: G5 at its tick. Measured in the staff's own
            // units, a sixth of a step below the line: a point belongs to the step at or above
            // it, so a staff placed off the pixel grid would otherwise round the click to the
            // step above.
            Note* third = shownNoteOf(frame, parts[0], 960);
            Voice* staff = third->getStaff();
            ScRect box;
            third->getBounds(box, 1);
            const URect head = UScoreView::noteRect(third);
            UPoint at(head.left + head.getWidth() / 2,
                      staff->staffToDeviceY((box.top + box.bottom) / 2 - 2 * staff->stepHeight + staff->stepHeight / 6));
            frame->getView()->localToGlobal(at);
            // The mouse then leaves the score: the note tool's ghost goes with it.
            host.click(raster::pt(at.x, at.y)).hold(300).moveTo(raster::pt(800, 300)).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]).size() == melody.size())
                return false;
            Notes inserted = melody;
            inserted.insert(inserted.begin() + 3, {960, 360, 79});
            EXPECT_EQ(scoreNotesOf(parts[0]), inserted);
            if (frame->rebuildPending() || frame->updatePending() || frame->notePreview())
                return false;
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-editor-tool-bar-dotted-eighth");
            EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "Tool 1", UKeyCode('s', 0, kToolKey)));
            host.key(keyOf('s'), kToolKey).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            paneTop = unit->getPane()->getFrame().top;
            EXPECT_EQ(paneTop, unit->getToolbar()->getFrame().bottom);
            host.click(centreOf(switchWithTip(*unit->getToolbar(), "Iconbar"))).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || (ScStatusSet::global().layer & ScToolbar::kIconLayer))
                return false;
            if (!unit->getToolbar() || unit->getToolbar()->getFrame().getHeight() != ScToolbar::heightFor(5))
                return false;
            EXPECT_EQ(unit->getPane()->getFrame().top, paneTop - getScIconBarHeight() - 4);
            EXPECT_EQ(frame->currentTool(), ScoreEditTools::kSelect) << "the rebuilt strip keeps the tool";
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Dotted, then the quarter: the note tool over the score shows the dotted quarter's cursor
// (6008, from the program's resource store); the plain quarter then shows 6006.
TEST_F(ScoreToolbarInTheProgram, TheNoteToolShowsTheCursorOfTheChosenNoteValueOverTheScore)
{
    PApplication* application = startOnTheDemo(&importWithResources);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    ScoreEditController* unit = nullptr;
    raster::Point overScore;
    const auto shows = [&](int32_t id) { return host.server().cursor() == notecursors::design(id); };
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            frame = settledScoreFrame(host);
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!scriptPlayed(host) || !frame || windows.empty() || !windows.front().unit->getToolbar())
                return false;
            unit = windows.front().unit;
            ScToolbar& bar = *unit->getToolbar();
            host.click(centreOf(noteValueButton(bar, ScNoteValues::kDottedTag))).hold(200);
            host.click(centreOf(noteValueButton(bar, 4))).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            EXPECT_EQ(unit->getStatusValues()->getNoteValues()->getTicks(), 720);
            EXPECT_FALSE(shows(6008)) << "over the icon bar the cursor is not the tool's";
            // Into the score, beside the melody's first note.
            Note* first = shownNoteOf(frame, threeTrackParts(activeProjectOf(*application)).front(), 0);
            EXPECT_NE(first, nullptr);
            if (!first)
                return true;
            const URect head = UScoreView::noteRect(first);
            UPoint at(head.right + 6, head.top);
            frame->getView()->localToGlobal(at);
            overScore = raster::pt(at.x, at.y);
            host.moveTo(raster::pt(at.x - 3, at.y)).hold(50).moveTo(overScore).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            EXPECT_TRUE(shows(6008)) << "the dotted quarter's cursor";
            host.click(centreOf(noteValueButton(*unit->getToolbar(), ScNoteValues::kDottedTag))).hold(200);
            host.moveTo(raster::pt(overScore.h - 3, overScore.v)).hold(50).moveTo(overScore).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || unit->getStatusValues()->getNoteValues()->getTicks() != 480)
                return false;
            EXPECT_TRUE(shows(6006)) << "the plain quarter's cursor";
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The control of the info line whose value is of the class; none.
UView* infoFieldOfValueClass(UView* root, const char* valueClass)
{
    std::vector<UView*> children;
    if (!root)
        return nullptr;
    root->getChildren(children);
    for (UView* child : children) {
        if (auto* control = dynamic_cast<UControl*>(child); control && control->getValue() &&
                                                            control->getValue()->isA(valueClass))
            return control;
        if (UView* found = infoFieldOfValueClass(child, valueClass))
            return found;
    }
    return nullptr;
}

// A click on the melody's first note shows it in the tool bar's info line; a click on the
// Length field, Ctrl+A and "0.2.0.0" with Return make the note two beats long, and a distance
// that is none ("0.2x") changes nothing. Undo gives the length back.
TEST_F(ScoreToolbarInTheProgram, TheInfoLinesLengthFieldTakesATypedDistance)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScoreEditController* unit = nullptr;
    Notes before;
    UView* length = nullptr;
    const auto typeInto = [&](UView* field, const char* text) {
        host.click(centreOf(field)).hold(100);
        host.key(keyOf('a'), ui::kCommand).hold(50);
        host.type(text).hold(50);
        host.key(ui::kKeyReturn).hold(200);
    };
    std::vector<AppStep> steps = {
        [&] {
            parts = threeTrackParts(activeProjectOf(*application));
            return scriptSelectThreeParts(host, activeProjectOf(*application));
        },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            frame = settledScoreFrame(host);
            if (!frame || openScoreWindows().empty())
                return false;
            unit = openScoreWindows().front().unit;
            before = scoreNotesOf(parts[0]);
            EXPECT_FALSE(before.empty());
            if (before.empty())
                return true;
            Note* first = shownNoteOf(frame, parts[0], std::get<0>(before.front()));
            EXPECT_NE(first, nullptr);
            if (!first)
                return true;
            const URect head = UScoreView::noteRect(first);
            UPoint at(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
            frame->getView()->localToGlobal(at);
            host.click(raster::pt(at.x, at.y)).hold(200);
            return true;
        },
        [&] {
            PSelectionInfoView* info = unit->getToolbar() ? unit->getToolbar()->getInfoLine() : nullptr;
            if (!scriptPlayed(host) || !info || info->getShownCount() != 1)
                return false;
            length = infoFieldOfValueClass(info, "MRelativeTimeValue");
            EXPECT_NE(length, nullptr) << "the info line shows the note's length";
            if (!length)
                return true;
            EXPECT_NE(std::get<1>(before.front()), 960);
            typeInto(length, "0.2x");
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            EXPECT_EQ(scoreNotesOf(parts[0]), before) << "no distance, no change";
            typeInto(length, "0.2.0.0");
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]) == before)
                return false;
            Notes expected = before;
            std::get<1>(expected.front()) = 960;
            EXPECT_EQ(scoreNotesOf(parts[0]), expected);
            CmStr shown;
            static_cast<UControl*>(length)->getValue()->getString(shown);
            EXPECT_STREQ(shown.text(), "0.2.0.0");
            host.key(keyOf('z'), ui::kCommand).hold(200);
            return true;
        },
        [&] { return scriptPlayed(host) && scoreNotesOf(parts[0]) == before; },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The tool group of a window's tool bar; none.
GToolGroup* toolGroupOf(ScoreEditController* unit)
{
    CmArray groups(0, 2);
    if (unit && unit->getToolbar())
        unit->getToolbar()->collectViews("GToolGroup", groups);
    return groups.getCount() == 1 ? static_cast<GToolGroup*>(groups.at(0)) : nullptr;
}

raster::Rect titleBarOf(ScoreEditController* unit)
{
    return static_cast<ui::Window*>(unit->getToolbar()->getWindow()->getWindowRef())->titleBarRect();
}

GToolButton* toolButtonOf(GToolGroup* group, const char* className)
{
    for (int32_t i = 0; group && i < group->countToolButtons(); ++i)
        if (GToolButton* button = group->getToolButton(i); button && button->getTool() && button->getTool()->isA(className))
            return button;
    return nullptr;
}

// Each score window keeps its own tool. With two projects open, a score window on each: the
// eraser chosen by a click in the second window's tool group leaves the first, opened before,
// on the select tool, and the first's note tool, chosen there, leaves the second on the eraser.
// The last tool chosen is the one a window opened next starts with.
TEST_F(ScoreToolbarInTheProgram, EachScoreWindowKeepsTheToolChosenInItsOwnToolBar)
{
    folders.installProgramSkin();
    std::vector<std::string> projects;
    for (const char* name : {"one", "two"}) {
        const std::filesystem::path folder = folders.root() / name;
        projects.push_back(makeDemoProject(folder));
        ASSERT_FALSE(projects.back().empty());
        ASSERT_TRUE(importWithResources(folder, projects.back()));
    }
    auto* application = new PApplication();
    application->setStartupProjects(projects);
    PArrangement* front = nullptr;
    PArrangement* behind = nullptr;
    std::vector<MMidiPartEvent*> frontParts, behindParts;
    ScoreEditController* first = nullptr;
    ScoreEditController* second = nullptr;
    const auto centreOfRect = [](const URect& r) { return raster::pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    const auto dragTitle = [&](UWindow* window, int32_t dx, int32_t toY) {
        const raster::Rect bar = static_cast<ui::Window*>(window->getWindowRef())->titleBarRect();
        const raster::Point from = raster::pt(bar.left + bar.width() / 2, bar.top + bar.height() / 2);
        host.drag(from, raster::pt(from.h + dx, toY), 10, 200).hold(200);
    };
    // Ctrl+R: MIDI > Scores > Open Scores, once the part is the only one of its project selected.
    const auto openScores = [&](std::vector<MMidiPartEvent*>& parts, size_t index) -> AppStep {
        return [&, index] {
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i]->isSelected() != (i == index))
                    return false;
            if (!scriptPlayed(host))
                return false;
            host.key(keyOf('r'), ui::kCommand).hold(300);
            return true;
        };
    };
    // The window opened last: the one none of the known ones is.
    const auto newWindow = [](std::initializer_list<ScoreEditController*> known) -> ScoreEditController* {
        for (const OpenScoreWindow& open : openScoreWindows())
            if (std::find(known.begin(), known.end(), open.unit) == known.end() &&
                open.unit->getScoreView()->getScoreFrame()->getScore())
                return open.unit;
        return nullptr;
    };
    const auto frameOf = [](ScoreEditController* unit) { return unit->getScoreView()->getScoreFrame(); };
    const auto clickTool = [&](ScoreEditController* unit, const char* className) {
        GToolButton* button = toolButtonOf(toolGroupOf(unit), className);
        EXPECT_NE(button, nullptr) << className;
        if (!button)
            return false;
        host.click(centreOf(button)).hold(200);
        return true;
    };
    std::vector<AppStep> steps = {
        [&] {
            if (GApplicationHooks::get().countDocuments() != 2 || !(front = activeProjectOf(*application)))
                return false;
            for (int32_t i = 0; i < 2; ++i)
                if (auto* document = dynamic_cast<PArrangement*>(GApplicationHooks::get().getDocument(i)); document != front)
                    behind = document;
            frontParts = threeTrackParts(front);
            behindParts = threeTrackParts(behind);
            const URect shown = frontParts.size() == 3 ? partOnDesktop(front, frontParts[2]) : URect();
            if (behindParts.size() != 3 || shown.isEmpty())
                return false;
            host.hold(300).click(centreOfRect(shown)).hold(300);
            return true;
        },
        openScores(frontParts, 2),
        [&] {
            if (!scriptPlayed(host) || !(first = newWindow({})))
                return false;
            EXPECT_EQ(frameOf(first)->currentTool(), ScoreEditTools::kSelect);
            // The score window to the right and the front project window down, by their title
            // bars: the project behind shows its parts; a click on its empty event display
            // brings it to the front, a click on its part (later than a double click) selects it.
            dragTitle(first->getToolbar()->getWindow(), 650, 34);
            dragTitle(projectWindowOf(front), 0, 440);
            host.click(raster::pt(500, 380)).hold(700);
            const URect shown = partOnDesktop(behind, behindParts[0]);
            if (shown.isEmpty())
                return false;
            host.click(centreOfRect(shown)).hold(300);
            return true;
        },
        openScores(behindParts, 0),
        [&] {
            if (!scriptPlayed(host) || !(second = newWindow({first})))
                return false;
            EXPECT_EQ(frameOf(second)->currentTool(), ScoreEditTools::kSelect);
            return clickTool(second, "PEraseTool");
        },
        [&] {
            if (!scriptPlayed(host) || frameOf(second)->currentTool() != ScoreEditTools::kErase)
                return false;
            EXPECT_EQ(frameOf(first)->currentTool(), ScoreEditTools::kSelect) << "the other window keeps its tool";
            const GTool* shown = toolGroupOf(first)->getTool(toolGroupOf(first)->getSelectedIndex());
            EXPECT_TRUE(shown && shown->isA("GSelectTool"));
            // The first window comes to the front by a click on its title bar, once the project
            // window over it is moved down as the other was.
            dragTitle(projectWindowOf(behind), 0, 440);
            const raster::Rect bar = titleBarOf(first);
            host.click(raster::pt(bar.left + bar.width() / 2, bar.top + bar.height() / 2)).hold(300);
            return clickTool(first, "PNoteTool");
        },
        [&] {
            if (!scriptPlayed(host) || frameOf(first)->currentTool() != ScoreEditTools::kNote)
                return false;
            EXPECT_EQ(frameOf(second)->currentTool(), ScoreEditTools::kErase);
            const GTool* shown = toolGroupOf(second)->getTool(toolGroupOf(second)->getSelectedIndex());
            EXPECT_TRUE(shown && shown->isA("PEraseTool")) << "the second window's tool bar still shows the eraser";
            EXPECT_EQ(ScStatusSet::global().tool, ScoreEditTools::kNote) << "a window opened next starts with it";
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The last tool chosen is the program's: a second program in the process opens its first score
// window on the select tool, though the first program's window ended on the eraser (reading the
// project puts the score status back to its defaults).
TEST_F(ScoreToolbarInTheProgram, ASecondProgramsScoreWindowStartsOnTheSelectTool)
{
    folders.installProgramSkin();
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string project = makeDemoProject(folder);
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(importWithResources(folder, project));
    int16_t secondsTool = -1;
    std::string secondsShown;
    for (bool firstProgram : {true, false}) {
        auto* application = new PApplication();
        application->setStartupProjects({project});
        std::vector<MMidiPartEvent*> parts;
        ScoreEditController* unit = nullptr;
        std::vector<AppStep> steps = {
            [&] {
                parts = threeTrackParts(activeProjectOf(*application));
                const URect shown = parts.size() == 3 ? partOnDesktop(activeProjectOf(*application), parts[2]) : URect();
                if (shown.isEmpty())
                    return false;
                host.hold(300).click(raster::pt((shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2)).hold(300);
                return true;
            },
            [&] { return scriptPlayed(host) && parts[2]->isSelected() && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
            [&] {
                const std::vector<OpenScoreWindow> windows = openScoreWindows();
                if (!scriptPlayed(host) || windows.empty() || !windows.front().unit->getScoreView()->getScoreFrame()->getScore())
                    return false;
                unit = windows.front().unit;
                GToolGroup* group = toolGroupOf(unit);
                if (!firstProgram) {
                    secondsTool = unit->getScoreView()->getScoreFrame()->currentTool();
                    const GTool* shown = group ? group->getTool(group->getSelectedIndex()) : nullptr;
                    secondsShown = shown ? shown->getClassName() : "";
                    return true;
                }
                GToolButton* eraser = toolButtonOf(group, "PEraseTool");
                EXPECT_NE(eraser, nullptr);
                if (eraser)
                    host.click(centreOf(eraser)).hold(200);
                return true;
            },
            [&] {
                return scriptPlayed(host) &&
                       (!firstProgram || unit->getScoreView()->getScoreFrame()->currentTool() == ScoreEditTools::kErase);
            },
        };
        runSteps(*application, steps);
        EXPECT_EQ(application->exitCode(), 0);
        application->release();
    }
    EXPECT_EQ(secondsTool, ScoreEditTools::kSelect);
    EXPECT_EQ(secondsShown, "GSelectTool");
}

}} // namespace
} // namespace lumetra::testing
