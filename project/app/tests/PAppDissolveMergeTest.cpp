// "Dissolve Part" and "Merge Midi in Loop" as a user reaches them in the project window, in
// a process of its own as the program starts: the demo's imported MIDI part dissolves by
// pitch into tracks of their own (the part muted), one undo step; then the loop merges
// into a new part "Merged" on the selected track, which "Erase Destination" clears below it.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/MergeScene.h"

#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "editors/eventframework/MEventController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/BoundControl.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Null is allowed, so a failed dynamic_cast can be passed straight in. A window that is shown but
// still has an area to repaint does not count yet; the steps below return false on it and are
// tried again, so that positions and pictures are taken from a finished window.
bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }

// The parts of a track: name, start and length.
struct PartShape {
    std::string name;
    double start;
    double length;
    // The starts and lengths are compared exactly. That holds for the whole numbers expected
    // below, such as 1920, which a double represents without rounding.
    bool operator==(const PartShape&) const = default;
};

// Lets GoogleTest print a shape as, say, Merged (0, 1920) when a comparison fails. It has to stay
// in the namespace of PartShape to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const PartShape& shape)
{
    return out << shape.name << " (" << shape.start << ", " << shape.length << ")";
}

// The shapes come in the order of the events in the track's node, and the comparisons below depend
// on that order. Events that are no MIDI parts are left out; a null track, or one without a node,
// gives an empty list.
std::vector<PartShape> partsOf(MTrackEvent* track)
{
    std::vector<PartShape> shapes;
    MDataNode* node = track ? track->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(e)))
            shapes.push_back({part->getNode() ? part->getNode()->getName().text() : "", part->getStart(),
                              part->getLength()});
    return shapes;
}

using DissolveAndMerge = AppTest;

// The steps store what they see in the locals below, and most checks follow once the application
// has ended. Values have to be stored at the time, because the undo inside a step takes the state
// away again.
TEST_F(DissolveAndMerge, DissolvePartAndMergeMidiInLoopChangeTheProjectOneUndoStepEach)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);

    // Found in the first step and used by the later ones. After the application is released these
    // pointers are compared with null and no longer followed.
    MMidiPartEvent* part = nullptr;
    MTrackEvent* source = nullptr;
    PTrackViewList* list = nullptr;
    size_t tracksBefore = 0, tracksDissolved = 0, tracksUndone = 0, tracksMerged = 0;
    int32_t undoBefore = 0, undoDissolved = 0, undoMerged = 0;
    std::string dissolveDescription, mergeDescription;
    std::vector<int32_t> pitches;
    std::vector<std::vector<int32_t>> dissolvedPitches;
    std::vector<PartShape> mergedParts, undoneParts;
    std::vector<NoteShape> mergedNotes;
    bool partMuted = false, partUnmutedAgain = false, dissolveChosen = false, mergeChosen = false;
    bool trackSelected = false, erased = false;
    // Looked up anew at each call, so no step keeps a root from an earlier one.
    const auto root = [&] { return activeProjectOf(*application)->getRoot(); };
    const auto history = [&] { return root()->getActionProcessor(); };
    // Describes the action that the next undo would take back, or is empty if there is none. It
    // must therefore be called before undo(), which takes that action off.
    const auto description = [&] {
        GAction* action = history()->getUndoAction();
        return std::string(action ? action->getDescription().text() : "");
    };
    // Null while no dialog is open. The steps use this both ways: to wait for a dialog to appear
    // and to wait until it has closed.
    const auto modal = [] { return UDesktop::getDesktop()->getModalDialog(); };

    // A step returns true to go on to the next and false to be run again, so whatever comes before
    // a return false must bear repeating. The steps use EXPECT and not ASSERT, since a failed
    // ASSERT returns without a value and would not compile in a lambda that returns bool.
    runSteps(*application,
             {[&] {
                  PArrangement* document = activeProjectOf(*application);
                  UWindow* window = projectWindowOf(document);
                  if (!drawn(window))
                      return false;
                  auto* controller = PProjectWindowFactory::arrangeControllerOf(window);
                  list = controller ? controller->getTrackViewList() : nullptr;
                  part = findMidiPart(document);
                  EXPECT_NE(part, nullptr);
                  if (!part || !list)
                      return true;
                  // The part's track is the one whose node is the part's parent. The test for a
                  // node comes first, so that a track without one cannot match a part without a
                  // parent.
                  for (MTrackEvent* track : PAddTracks::listTracks(root()))
                      if (track->getNode() && track->getNode() == part->getParentNode())
                          source = track;
                  // Taken before the command, as the start of the range in which the new tracks
                  // are looked for.
                  tracksBefore = PAddTracks::listTracks(root()).size();
                  pitches = pitchesOf(part);
                  // The part is clicked in the track list so that the menu command in the next
                  // step has it to work on.
                  host.click(centreOf(onDesktop(list, part))).hold(300);
                  return true;
              },
              [&] {
                  // Read before the menu choice, so that the difference afterwards is what the
                  // dissolve alone added.
                  undoBefore = history()->countUndoActions();
                  dissolveChosen = host.scriptMenuChoice({"MIDI", "Dissolve Part"});
                  return true;
              },
              // One channel: only "Separate Pitches" is possible, and chosen.
              [&] {
                  // The cast gives null both when no dialog is open yet and when another kind is;
                  // either way the step waits.
                  auto* dialog = dynamic_cast<PMidiDissolveOptionsDialog*>(modal());
                  if (!drawn(dialog))
                      return false;
                  host.hold(100).key(ui::kKeyReturn);
                  return true;
              },
              [&] {
                  // Return was pressed in the step before. The results are read once the dialog
                  // has gone.
                  if (modal())
                      return false;
                  std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root());
                  tracksDissolved = tracks.size();
                  // The new tracks are expected behind the old ones: with 3 tracks before and 5
                  // now, those at index 3 and 4 are read.
                  for (size_t t = tracksBefore; t < tracks.size(); ++t) {
                      MDataNode* node = tracks[t]->getNode();
                      // Stays null unless the new track holds exactly one event and that event is
                      // a MIDI part. An entry is pushed in either case, so dissolvedPitches keeps
                      // one entry for each added track and its indexes match the tracks.
                      auto* made = node && node->getEventCount() == 1
                                       ? dynamic_cast<MMidiPartEvent*>(node->getEvent(0))
                                       : nullptr;
                      dissolvedPitches.push_back(pitchesOf(made));
                  }
                  // The mute, the count and the description all have to be read before the undo
                  // below.
                  partMuted = part->isMuted();
                  undoDissolved = history()->countUndoActions();
                  dissolveDescription = description();
                  // Takes the dissolve back, so that the merge starts from the demo's own tracks
                  // with the part unmuted. The two lines after it record that a single undo was
                  // enough for both.
                  history()->undo();
                  tracksUndone = PAddTracks::listTracks(root()).size();
                  partUnmutedAgain = !part->isMuted();
                  // The loop over the first bar; the imported track selected by a click on its row.
                  loopTheFirstBar(root());
                  const std::optional<raster::Point> name = midiTrackName(*application);
                  EXPECT_TRUE(name.has_value()) << "the track's row shows no name";
                  if (name)
                      host.click(*name);
                  return true;
              },
              [&] {
                  // The merged part goes to the selected track, so the menu is not opened until
                  // the click has taken effect.
                  trackSelected = source && source->isSelected();
                  if (!trackSelected)
                      return false;
                  mergeChosen = host.scriptMenuChoice({"MIDI", "Merge Midi in Loop"});
                  return true;
              },
              [&] {
                  auto* dialog = dynamic_cast<PMidiMergeOptionsDialog*>(modal());
                  if (!drawn(dialog))
                      return false;
                  // The dialog hands out the value; the control bound to it is looked up to learn
                  // where to click.
                  UControl* erase = controlOf(dialog, dialog->getEraseDestination());
                  EXPECT_NE(erase, nullptr);
                  if (erase)
                      host.click(centreOf(erase)).hold(100);
                  return true;
              },
              [&] {
                  auto* dialog = dynamic_cast<PMidiMergeOptionsDialog*>(modal());
                  // The click and this test are separate steps on purpose. Repeating this one only
                  // reads the value again, whereas repeating the click would switch the option
                  // back off.
                  erased = dialog && dialog->getEraseDestination()->getValue() != 0;
                  if (!erased)
                      return false;
                  host.key(ui::kKeyReturn);
                  return true;
              },
              [&] {
                  if (modal())
                      return false;
                  tracksMerged = PAddTracks::listTracks(root()).size();
                  // Read before the undo; undoneParts takes the same reading after it, and the two
                  // are compared with different lists below.
                  mergedParts = partsOf(source);
                  if (MDataNode* node = source->getNode(); node && node->getEventCount() > 0)
                      for (int32_t e = 0; e < node->getEventCount(); ++e)
                          if (auto* merged = dynamic_cast<MMidiPartEvent*>(node->getEvent(e)); merged && merged != part)
                              mergedNotes = notesOf(merged);
                  undoMerged = history()->countUndoActions();
                  mergeDescription = description();
                  history()->undo();
                  undoneParts = partsOf(source);
                  return true;
              }});
    // Read before release(), after which the application is not touched again.
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    ASSERT_NE(part, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(dissolveChosen) << "\"Dissolve Part\" was not enabled";
    // A track for each pitch, in the order the pitches first sound.
    std::vector<int32_t> distinct;
    // A linear search keeps the order of first appearance, which a sorted set would lose. Pitches
    // 64, 60, 64, 67 give 64, 60, 67, and so three tracks in that order.
    for (int32_t pitch : pitches)
        if (std::find(distinct.begin(), distinct.end(), pitch) == distinct.end())
            distinct.push_back(pitch);
    // With a single pitch the dissolve would separate nothing, and the checks that follow would
    // show little.
    ASSERT_GT(distinct.size(), 1u) << "the demo's part plays one pitch";
    EXPECT_EQ(tracksDissolved, tracksBefore + distinct.size());
    // An ASSERT, because the loop below indexes dissolvedPitches by the positions in distinct.
    ASSERT_EQ(dissolvedPitches.size(), distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i)
        for (int32_t pitch : dissolvedPitches[i])
            EXPECT_EQ(pitch, distinct[i]) << "track " << i;
    EXPECT_TRUE(partMuted);
    // However many tracks were added, the whole dissolve, with its mute, is one entry in the
    // history.
    EXPECT_EQ(undoDissolved, undoBefore + 1);
    EXPECT_EQ(dissolveDescription, "Dissolve Part");
    EXPECT_EQ(tracksUndone, tracksBefore);
    EXPECT_TRUE(partUnmutedAgain);

    EXPECT_TRUE(trackSelected) << "the click on the row did not select the track";
    EXPECT_TRUE(mergeChosen) << "\"Merge Midi in Loop\" was not enabled";
    EXPECT_TRUE(erased) << "the click did not check \"Erase Destination\"";
    // On the selected track: the merged bar, and what lay below it erased.
    EXPECT_EQ(tracksMerged, tracksBefore);
    // The demo's part runs from 0 to 3840 and the loop from 0 to 1920. Erasing the loop's range
    // leaves the second half, which starts at 1920 and is 1920 long, behind the merged part.
    EXPECT_EQ(mergedParts, (std::vector<PartShape>{{"Merged", 0, 1920}, {"Notes", 1920, 1920}}));
    // The four quarters of the first bar, at their places from the locator.
    EXPECT_EQ(mergedNotes, (std::vector<NoteShape>{{0, 480}, {480, 480}, {960, 480}, {1440, 480}}));
    // The dissolve was undone before the merge, so both counts are one above the same start: from
    // 0 the history goes to 1, back to 0, and to 1 again.
    EXPECT_EQ(undoMerged, undoDissolved);
    // One undo removes the merged part and gives the demo's part its erased half back.
    EXPECT_EQ(undoneParts, (std::vector<PartShape>{{"Notes", 0, 3840}}));
    EXPECT_EQ(mergeDescription, "Merge Midi in Loop");
}

// The merge dialog's switches decide what shapes the merged part: the demo's MIDI track
// plays through a "Track FX" insert that transposes by an octave and a "Note 2 CC" send
// routed to no port (both put there by lumetra-cli set-effect); merged with neither switch
// the part holds the played notes as they are, with "Include Inserts" an octave up (the
// project window's golden shows that merged part over the first bar, the loop's range), and
// "Include Sends" adds nothing from a send that sends nowhere.
TEST_F(DissolveAndMerge, TheMergeDialogsSwitchesDecideWhetherInsertsAndSendsShapeTheMergedPart)
{
    // The function passed in prepares the demo with the insert and the send before the test works
    // on it.
    PApplication* application = startOnTheDemo(&putTransposingInsertAndSend);
    ASSERT_NE(application, nullptr);

    struct Case {
        bool inserts;
        bool sends;
    };
    // The first one's merge is the golden's.
    const Case cases[] = {{true, false}, {false, false}, {false, true}};
    struct Result {
        bool chosen = false;
        bool switched = false;
        std::vector<int32_t> pitches;
        // Minus one means that no merged part was found. A result of 0 can therefore not come from
        // a merge that never happened.
        int32_t others = -1;
    };
    // Sized once and never grown, because the steps keep pointers to its elements.
    std::vector<Result> results(std::size(cases));
    MMidiPartEvent* part = nullptr;
    MTrackEvent* source = nullptr;
    std::vector<int32_t> played;
    std::optional<raster::PixelMap> shot;
    bool trackSelected = false;
    const auto root = [&] { return activeProjectOf(*application)->getRoot(); };
    const auto modal = [] { return UDesktop::getDesktop()->getModalDialog(); };

    std::vector<Step> steps{[&] {
                                PArrangement* document = activeProjectOf(*application);
                                UWindow* window = projectWindowOf(document);
                                if (!drawn(window))
                                    return false;
                                part = findMidiPart(document);
                                source = midiPartsTrack(document);
                                EXPECT_NE(part, nullptr);
                                if (!part || !source)
                                    return true;
                                // Read before any merge; the expected pitches of all three cases
                                // are derived from it.
                                played = pitchesOf(part);
                                loopTheFirstBar(root());
                                const std::optional<raster::Point> name = midiTrackName(*application);
                                EXPECT_TRUE(name.has_value()) << "the track's row shows no name";
                                if (name)
                                    host.click(*name);
                                return true;
                            },
                            [&] {
                                trackSelected = source && source->isSelected();
                                return trackSelected;
                            }};
    // Adds four steps for each case: choose the menu entry, set the switches, confirm, then read
    // the result and undo. With the two steps above, three cases make fourteen.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A copy that the lambdas capture by value, since the loop variable is gone by the time
        // they run.
        const Case c = cases[i];
        // Each step finds its result by index: the steps run after this loop is gone.
        Result* const result = &results[i];
        const auto wanted = [c](PMidiMergeOptionsDialog& dialog) {
            return (dialog.getIncludeInserts()->getValue() != 0) == c.inserts &&
                   (dialog.getIncludeSends()->getValue() != 0) == c.sends;
        };
        steps.push_back([&, result] {
            result->chosen = host.scriptMenuChoice({"MIDI", "Merge Midi in Loop"});
            return true;
        });
        // A click on each switch that is not as the case wants it.
        steps.push_back([&, c] {
            auto* dialog = dynamic_cast<PMidiMergeOptionsDialog*>(modal());
            if (!drawn(dialog))
                return false;
            // Compares the present state with the wanted one, so it does not matter how the dialog
            // opens. If both switches are off and the case wants inserts alone, the first is
            // clicked and the second left.
            for (auto [value, on] : {std::pair{dialog->getIncludeInserts(), c.inserts},
                                     std::pair{dialog->getIncludeSends(), c.sends}})
                if ((value->getValue() != 0) != on) {
                    UControl* control = controlOf(dialog, value);
                    EXPECT_NE(control, nullptr) << "the dialog's switch";
                    if (control)
                        host.click(centreOf(control)).hold(100);
                }
            return true;
        });
        steps.push_back([&, result, wanted] {
            auto* dialog = dynamic_cast<PMidiMergeOptionsDialog*>(modal());
            // Overwritten on each attempt, so the last one stands. Return is pressed once both
            // switches read as the case wants them.
            result->switched = dialog && wanted(*dialog);
            if (!result->switched)
                return false;
            host.key(ui::kKeyReturn);
            return true;
        });
        steps.push_back([&, result, i] {
            if (modal())
                return false;
            // The picture has to be taken while the merged part is still there, before the undo
            // below. If the window is not painted yet the step returns before it has read or
            // undone anything, so running it again is harmless.
            if (i == 0) {
                UWindow* window = projectWindowOf(activeProjectOf(*application));
                if (!drawn(window))
                    return false;
                // The record line tells the disk's free time, which is not the golden's.
                const raster::PixelMap& shown = host.server().composite();
                // Cropping to the full size makes a copy that can be written to, as the composite
                // is a const reference. The mask goes on the whole screen first, and the window is
                // cut out afterwards.
                raster::PixelMap screen = cropped(shown, URect(0, 0, shown.width(), shown.height()));
                maskRecordLine(screen);
                shot.emplace(cropped(screen, onDesktop(*window)));
            }
            if (MDataNode* node = source->getNode())
                for (int32_t e = 0; e < node->getEventCount(); ++e)
                    if (auto* merged = dynamic_cast<MMidiPartEvent*>(node->getEvent(e)); merged && merged != part) {
                        result->pitches = pitchesOf(merged);
                        // Whatever in the merged part is not a note: six events with four pitches
                        // would give 2.
                        result->others = merged->getNode()->getEventCount() - int32_t(result->pitches.size());
                    }
            // Puts the track back for the next case; otherwise the search above would also meet
            // the parts of earlier merges.
            root()->getActionProcessor()->undo();
            return true;
        });
    }
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    ASSERT_TRUE(trackSelected) << "the click on the row did not select the track";
    // The demo's first bar: four quarters.
    std::vector<int32_t> bar(played.begin(), played.begin() + std::min<ptrdiff_t>(4, ptrdiff_t(played.size())));
    // The copy above takes at most four notes, so a shorter part does not read past its end but
    // stops the test here.
    ASSERT_EQ(bar.size(), 4u);
    std::vector<int32_t> octave = bar;
    // Twelve semitones are an octave: 60 becomes 72.
    for (int32_t& pitch : octave)
        pitch += 12;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("inserts " + std::to_string(cases[i].inserts) + ", sends " + std::to_string(cases[i].sends));
        const Result& result = results[i];
        EXPECT_TRUE(result.chosen) << "\"Merge Midi in Loop\" was not enabled";
        EXPECT_TRUE(result.switched) << "the clicks did not set the switches";
        if (!cases[i].sends) {
            // The same four notes are expected in both cases, moved up by the insert or left as
            // played.
            EXPECT_EQ(result.pitches, cases[i].inserts ? octave : bar);
            EXPECT_EQ(result.others, 0) << "no controllers without the send";
        } else {
            // The send is routed to no port: it adds nothing to the merge, and the notes come
            // as they play without the inserts.
            EXPECT_EQ(result.pitches, bar);
            EXPECT_EQ(result.others, 0) << "a send routed nowhere merges nothing";
        }
    }
    // Empty if the first case never got as far as its picture; the dereference below needs this
    // check.
    ASSERT_TRUE(shot.has_value());
    expectGolden(*shot, LUMETRA_APP_TEST_DATA, "merge-midi-project-window");
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
