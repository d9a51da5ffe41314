// The Audio menu's window openers and "Remove Fades" from the project window, over events on
// several audio tracks: one history panel per clip attached to the project window (an open
// one to front), at most one fade-in and one fade-out editor (reused and switched, two new
// ones cascaded), the note when no event has a fade, and the fades removed in one undo step.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/openers/MAudioWindowOpeners.h"
#include "audio/editing/openers/tests/ProjectWindowFixture.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "project/window/PArrangeController.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The history window maker a history panel library installs: one window per clip, an open
// one brought to front.
struct HistoryPanels {
    static CmObject* make(PAudioClip* clip)
    {
        asked.push_back(clip);
        UWindow*& panel = panels[clip];
        if (panel) {
            panel->bringToFront();
            return panel;
        }
        panel = new UWindow(URect(40, 40, 240, 200), UWindow::kStyleCloseBox, clip->getName().text());
        panel->show();
        return panel;
    }
    static void reset()
    {
        for (auto& [clip, panel] : panels)
            panel->close();
        panels.clear();
        asked.clear();
    }
    static inline std::map<PAudioClip*, UWindow*> panels;
    static inline std::vector<PAudioClip*> asked;
};

class WindowOpenersTest : public ProjectWindowFixture {
protected:
    ~WindowOpenersTest() override
    {
        PAudioClip::installHistoryWindowMaker(nullptr);
        HistoryPanels::reset();
        for (int32_t kind : {PFadeEditor::kFadeIn, PFadeEditor::kFadeOut})
            while (PFadeEditor* open = PFadeEditor::findOpen(kind))
                open->close();
    }
    PAudioClip* clip(const char* name)
    {
        clips.push_back(makeClip(name, kRate, int64_t(20 * kRate)));
        return clips.back();
    }
    // An event of the clip from `start` to `end` seconds, fades in seconds.
    MAudioEvent* place(MAudioTrackEvent* track, PAudioClip* of, double start, double end, double fadeIn = 0.0,
                       double fadeOut = 0.0)
    {
        MAudioEvent* event = makeEvent(of, start, 0.0, (end - start) * kRate);
        if (fadeIn > 0.0)
            event->setFadeInLength(fadeIn * kRate);
        if (fadeOut > 0.0)
            event->setFadeOutLength(fadeOut * kRate);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        return event;
    }
    static std::vector<UWindow*> fadeEditors()
    {
        std::vector<UWindow*> open;
        UDesktop::getDesktop()->collectWindows("PFadeEditor", open);
        return open;
    }
    static PFadeEditor* editorOf(int32_t kind)
    {
        for (UWindow* window : fadeEditors())
            if (auto* editor = dynamic_cast<PFadeEditor*>(window); editor && editor->getKind() == kind)
                return editor;
        return nullptr;
    }
};

// Two events of one clip and one of another, on two tracks: one panel per clip, asked for
// from the last target to the first, each attached to the project window. Asked again, the
// open panels come to front and no second one opens.
TEST_F(WindowOpenersTest, OneHistoryPanelPerClipAttachedToTheProjectWindow)
{
    PAudioClip* take = clip("Take");
    PAudioClip* loop = clip("Loop");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioEvent* first = place(vox, take, 0.0, 2.0);
    MAudioEvent* second = place(vox, take, 3.0, 5.0);
    MAudioEvent* beat = place(drums, loop, 1.0, 4.0);
    openWindow();
    PAudioClip::installHistoryWindowMaker(&HistoryPanels::make);

    select({});
    EXPECT_EQ(send("Open Process History", true), -1);
    EXPECT_EQ(send("Open Process History"), -1);
    EXPECT_TRUE(HistoryPanels::asked.empty());

    select({first, second, beat});
    EXPECT_EQ(send("Open Process History", true), 1);
    EXPECT_TRUE(HistoryPanels::asked.empty()) << "a query opens nothing";
    EXPECT_EQ(send("Open Process History"), 1);
    ASSERT_EQ(HistoryPanels::panels.size(), 2u);
    ASSERT_EQ(HistoryPanels::asked.size(), 2u) << "one clip asked once";
    // The targets come in the track list's order: the take's two, then the loop's.
    EXPECT_EQ(HistoryPanels::asked[0], loop);
    EXPECT_EQ(HistoryPanels::asked[1], take);
    for (const auto& [of, panel] : HistoryPanels::panels)
        EXPECT_EQ(panel->getParentWindow(), window) << of->getName().text();
    EXPECT_EQ(window->getAttachedWindows().size(), 2u);

    HistoryPanels::asked.clear();
    select({second});
    EXPECT_EQ(send("Open Process History"), 1);
    EXPECT_EQ(HistoryPanels::panels.size(), 2u) << "the open panel is reused";
    EXPECT_EQ(HistoryPanels::asked, std::vector<PAudioClip*>{take}) << "the clip brings its panel to front";
    EXPECT_EQ(window->getAttachedWindows().size(), 2u);
}

// Without a history window maker the command still answers as done and opens nothing.
TEST_F(WindowOpenersTest, WithoutAHistoryMakerTheCommandOpensNothing)
{
    // The program's registration installs the panel's maker; this case runs without one.
    PAudioClip::installHistoryWindowMaker(nullptr);
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioEvent* event = place(vox, clip("Take"), 0.0, 2.0);
    openWindow();
    select({event});
    const size_t windows = fadeEditors().size();
    EXPECT_EQ(send("Open Process History"), 1);
    EXPECT_TRUE(window->getAttachedWindows().empty());
    EXPECT_EQ(fadeEditors().size(), windows);
}

// The first selected event has a fade-in only, the second none, the third a fade-out only:
// one editor of each kind for those two, attached to the project window, the fade-out one
// cascaded from the fade-in one.
TEST_F(WindowOpenersTest, OneEditorOfEachKindForTheFirstEventsWithThatFade)
{
    PAudioClip* take = clip("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioEvent* first = place(vox, take, 0.0, 2.0, 0.5, 0.0);
    MAudioEvent* plain = place(vox, take, 3.0, 5.0);
    MAudioEvent* third = place(bass, take, 1.0, 4.0, 0.0, 1.0);
    MAudioEvent* later = place(bass, take, 6.0, 9.0, 1.0, 1.0);
    openWindow();
    select({first, plain, third, later});
    EXPECT_EQ(send("Open Fade Editors", true), 1);
    EXPECT_TRUE(fadeEditors().empty()) << "a query opens nothing";

    EXPECT_EQ(send("Open Fade Editors"), 1);
    run();
    EXPECT_EQ(fadeEditors().size(), 2u);
    PFadeEditor* in = editorOf(PFadeEditor::kFadeIn);
    PFadeEditor* out = editorOf(PFadeEditor::kFadeOut);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(in->getEvent(), first);
    EXPECT_EQ(out->getEvent(), third);
    EXPECT_EQ(in->getParentWindow(), window);
    EXPECT_EQ(out->getParentWindow(), window);
    EXPECT_TRUE(in->isShown());
    EXPECT_TRUE(out->isShown());
    const UPoint from = in->getPosition(), to = out->getPosition();
    EXPECT_EQ(to.x, from.x + 12);
    EXPECT_EQ(to.y, from.y + 24);
    EXPECT_TRUE(alerts.records().empty());
}

// A fade-out editor open for another event switches to the first selected event with a
// fade-out and comes to front; no new window, no cascade. A fade-in editor opens beside it.
TEST_F(WindowOpenersTest, AnOpenEditorOfTheKindIsSwitchedAndBroughtToFront)
{
    PAudioClip* take = clip("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioEvent* old = place(vox, take, 0.0, 2.0, 0.0, 0.5);
    MAudioEvent* wanted = place(bass, take, 3.0, 6.0, 0.0, 1.0);
    openWindow();

    select({old});
    EXPECT_EQ(send("Open Fade Editors"), 1);
    run();
    PFadeEditor* out = editorOf(PFadeEditor::kFadeOut);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getEvent(), old);
    const UPoint where = out->getPosition();
    window->bringToFront();
    run();
    ASSERT_FALSE(UController::getController()->isFrontWindow(out));

    select({wanted});
    EXPECT_EQ(send("Open Fade Editors"), 1);
    run();
    ASSERT_EQ(fadeEditors().size(), 1u);
    EXPECT_EQ(editorOf(PFadeEditor::kFadeOut), out) << "reused";
    EXPECT_EQ(out->getEvent(), wanted);
    EXPECT_EQ(out->getPosition(), where);
    EXPECT_TRUE(UController::getController()->isFrontWindow(out));

    // The same event again: nothing to switch, the editor stays.
    EXPECT_EQ(send("Open Fade Editors"), 1);
    EXPECT_EQ(editorOf(PFadeEditor::kFadeOut), out);
    EXPECT_EQ(out->getEvent(), wanted);
}

// No selected event with a fade: the note, and the command still answers done. Nothing
// selected, or only an unselected track's fades: refused without a note.
TEST_F(WindowOpenersTest, NoSelectedFadeShowsTheNote)
{
    PAudioClip* take = clip("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioEvent* plain = place(vox, take, 0.0, 2.0);
    MAudioEvent* other = place(bass, take, 0.0, 2.0);
    place(bass, take, 3.0, 5.0, 1.0, 1.0);
    openWindow();

    select({});
    EXPECT_EQ(send("Open Fade Editors", true), -1);
    EXPECT_EQ(send("Open Fade Editors"), -1);
    EXPECT_TRUE(alerts.records().empty());

    select({plain, other});
    EXPECT_EQ(send("Open Fade Editors", true), 1) << "enabled: the fade is looked for when run";
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(send("Open Fade Editors"), 1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    EXPECT_EQ(alerts.records()[0].request.message, "Please select audio events with fade times > 0!");
    EXPECT_TRUE(fadeEditors().empty());
}

// "Remove Fades" from the project window: the fades of events on two tracks go in one undo
// step, a crossfade through its partner alone; an unselected track keeps its fades.
TEST_F(WindowOpenersTest, RemoveFadesOverTwoTracksIsOneUndoStep)
{
    PAudioClip* take = clip("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioTrackEvent* keys = audioTrack("Keys");
    MAudioEvent* owner = place(vox, take, 0.0, 4.0, 1.0);
    MAudioEvent* partner = place(vox, take, 3.0, 6.0);
    auto* crossfade = new MCrossFade(partner);
    ASSERT_TRUE(owner->setCrossFade(crossfade));
    crossfade->release();
    MAudioEvent* line = place(bass, take, 1.0, 5.0, 0.5, 0.5);
    MAudioEvent* kept = place(keys, take, 1.0, 5.0, 0.5, 0.5);
    const Bytes before = write(owner);
    openWindow();

    select({partner, line});
    EXPECT_EQ(send("Remove Fades", true), 1);
    const int32_t steps = undoCount();
    EXPECT_EQ(send("Remove Fades"), 1);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_FALSE(owner->hasCrossFade());
    EXPECT_EQ(owner->getFadeInLength(), 1.0 * kRate) << "the owner itself was not selected";
    EXPECT_EQ(line->getFadeInLength(), 0.0);
    EXPECT_EQ(line->getFadeOutLength(), 0.0);
    EXPECT_EQ(kept->getFadeInLength(), 0.5 * kRate);
    EXPECT_EQ(send("Remove Fades", true), -1) << "nothing left to remove";

    root()->getActionProcessor()->undo();
    EXPECT_EQ(write(owner), before);
    EXPECT_EQ(owner->getCrossFadeNext(), partner);
    EXPECT_EQ(line->getFadeOutLength(), 0.5 * kRate);
}

// A range from 2 s to 7 s over four tracks: inside the first event both fades reach to its
// borders, the second event starting inside gets a fade-in to the range end, the third
// ending inside a fade-out from the range start, the fourth (wholly inside) nothing; one
// undo step restores every event.
TEST_F(WindowOpenersTest, AdjustFadesToRangeSetsTheFadesFromTheRangeBorders)
{
    PAudioClip* take = clip("Take");
    MAudioEvent* around = place(audioTrack("Vox"), take, 0.0, 10.0, 0.5, 0.5);
    MAudioEvent* starting = place(audioTrack("Bass"), take, 5.0, 12.0);
    MAudioEvent* ending = place(audioTrack("Keys"), take, 1.0, 4.0);
    MAudioEvent* inside = place(audioTrack("Drums"), take, 3.0, 6.0, 0.25, 0.25);
    const std::vector<MAudioEvent*> all = {around, starting, ending, inside};
    std::vector<Bytes> before;
    for (MAudioEvent* event : all)
        before.push_back(write(event));
    openWindow();

    select({around});
    EXPECT_EQ(send("Adjust Fades to Range", true), -1) << "an event selection";
    selectRange(0, 3, 4.0, 4.0);
    EXPECT_EQ(send("Adjust Fades to Range", true), -1) << "a position, not a range";
    selectRange(0, 3, 2.0, 7.0);
    EXPECT_EQ(send("Adjust Fades to Range", true), 1);
    const int32_t steps = undoCount();
    EXPECT_EQ(send("Adjust Fades to Range"), 1);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_STREQ(root()->getActionProcessor()->getUndoAction()->getDescription().text(), "Adjust Fades to Range");
    EXPECT_DOUBLE_EQ(around->getFadeInLength(), 2.0 * kRate);
    EXPECT_DOUBLE_EQ(around->getFadeOutLength(), 3.0 * kRate);
    EXPECT_DOUBLE_EQ(starting->getFadeInLength(), 2.0 * kRate);
    EXPECT_EQ(starting->getFadeOutLength(), 0.0);
    EXPECT_EQ(ending->getFadeInLength(), 0.0);
    EXPECT_DOUBLE_EQ(ending->getFadeOutLength(), 2.0 * kRate);
    EXPECT_DOUBLE_EQ(inside->getFadeInLength(), 0.25 * kRate);
    EXPECT_DOUBLE_EQ(inside->getFadeOutLength(), 0.25 * kRate);
    EXPECT_TRUE(fadeEditors().empty());

    root()->getActionProcessor()->undo();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(write(all[i]), before[i]) << "event " << i;
}

// Every fade already as long as the range asks: the two fade editors open (attached to the
// project window), no undo step, and the command reports that it changed nothing. Rows
// outside the range and events it does not reach are left alone.
TEST_F(WindowOpenersTest, AdjustFadesToRangeOpensTheEditorsWhereTheFadesFit)
{
    PAudioClip* take = clip("Take");
    MAudioEvent* around = place(audioTrack("Vox"), take, 0.0, 10.0, 2.0, 3.0);
    MAudioEvent* other = place(audioTrack("Bass"), take, 0.0, 10.0, 0.5, 0.5);
    MAudioEvent* later = place(audioTrack("Keys"), take, 7.0, 9.0);
    openWindow();
    selectRange(0, 0, 2.0, 7.0);
    const int32_t steps = undoCount();
    EXPECT_EQ(send("Adjust Fades to Range"), -1);
    EXPECT_EQ(undoCount(), steps);
    run();
    ASSERT_EQ(fadeEditors().size(), 2u);
    EXPECT_EQ(editorOf(PFadeEditor::kFadeIn)->getEvent(), around);
    EXPECT_EQ(editorOf(PFadeEditor::kFadeOut)->getEvent(), around);
    EXPECT_EQ(editorOf(PFadeEditor::kFadeIn)->getParentWindow(), window);
    EXPECT_DOUBLE_EQ(other->getFadeInLength(), 0.5 * kRate) << "a row outside the range";

    // Over rows 0..2: the third row's event starts at the range end and is only touched.
    selectRange(0, 2, 2.0, 7.0);
    EXPECT_EQ(send("Adjust Fades to Range"), 1);
    EXPECT_DOUBLE_EQ(other->getFadeInLength(), 2.0 * kRate);
    EXPECT_DOUBLE_EQ(other->getFadeOutLength(), 3.0 * kRate);
    EXPECT_EQ(later->getFadeInLength(), 0.0);
    EXPECT_EQ(fadeEditors().size(), 2u) << "the open editors are reused";
}

// The range's borders against the event's: at the event's start or end, just inside and just
// outside (lengths in seconds; negative: the fade stays off).
TEST_F(WindowOpenersTest, AdjustFadesToRangeAtTheEventsBorders)
{
    struct Row {
        double start, end; // the event
        double from, to;   // the range
        double fadeIn, fadeOut;
    };
    const Row rows[] = {
        {0.0, 10.0, 2.0, 9.999, 2.0, 0.001}, // the range inside
        {0.0, 10.0, 2.0, 10.0, -1.0, 8.0},   // ends with the event: a fade-out only
        {0.0, 10.0, 2.0, 10.001, -1.0, 8.0},
        {2.0, 10.0, 1.999, 5.0, 3.0, -1.0}, // starts with the event: a fade-in only
        {2.0, 10.0, 2.0, 5.0, 3.0, -1.0},
        {2.0, 10.0, 2.001, 5.0, 0.001, 5.0},
    };
    PAudioClip* take = clip("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioEvent* event = place(vox, take, 0.0, 10.0);
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + "-" + std::to_string(row.to));
        event->setStart(row.start);
        event->setLength((row.end - row.start) * kRate);
        selectRange(0, 0, row.from, row.to);
        ASSERT_EQ(send("Adjust Fades to Range"), 1);
        if (row.fadeIn < 0.0)
            EXPECT_EQ(event->getFadeInLength(), 0.0);
        else
            EXPECT_NEAR(event->getFadeInLength(), row.fadeIn * kRate, 1e-6);
        if (row.fadeOut < 0.0)
            EXPECT_EQ(event->getFadeOutLength(), 0.0);
        else
            EXPECT_NEAR(event->getFadeOutLength(), row.fadeOut * kRate, 1e-6);
        root()->getActionProcessor()->undo();
        EXPECT_EQ(event->getFadeInLength(), 0.0);
        EXPECT_EQ(event->getFadeOutLength(), 0.0);
    }
}

}} // namespace
} // namespace lumetra::test
