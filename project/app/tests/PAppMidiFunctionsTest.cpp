// The MIDI menu's functions as a user reaches them in the project window: a click selects
// the demo's imported MIDI part, "Functions" > "Legato", "Over Quantize" and "Transpose..."
// (through its dialog) change its notes, each one undo step.
#include "project/app/tests/AppFixture.h"

#include "editors/tracklist/PTrackViewList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using MidiMenuFunctions = AppTest;

TEST_F(MidiMenuFunctions, LegatoOverQuantizeAndTransposeChangeTheSelectedPartsNotesOneUndoStepEach)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    std::vector<NoteShape> before, legato, quantized;
    std::vector<std::string> descriptions;
    std::vector<int32_t> counts;
    bool selected = false, legatoChosen = false, quantizeChosen = false, transposeChosen = false;
    std::vector<int32_t> pitches, pitchesBefore;
    const auto history = [&] { return activeProjectOf(*application)->getRoot()->getActionProcessor(); };
    const auto note = [&] {
        GAction* action = history()->getUndoAction();
        descriptions.emplace_back(action ? action->getDescription().text() : "");
        counts.push_back(history()->countUndoActions());
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            PArrangement* document = activeProjectOf(*application);
            auto* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            part = findMidiPart(document);
            ASSERT_NE(part, nullptr);
            const URect shown = onDesktop(controller ? controller->getTrackViewList() : nullptr, part);
            ASSERT_FALSE(shown.isEmpty());
            host.click(centreOf(shown)).hold(300);
        },
        [&] {
            selected = part->isSelected();
            before = notesOf(part);
            pitchesBefore = pitchesOf(part);
            note();
            // The touching notes stay (legato never shortens); the last reaches past the part's end.
            PMidiSetup::get().setOption(PMidiSetup::kTagLegatoOverlap, 10);
            legatoChosen = host.scriptMenuChoice({"MIDI", "Functions", "Legato"});
        },
        [&] {
            legato = notesOf(part);
            note();
            // A dotted quarter grid (720 ticks) moves the second and third quarter.
            PMidiSetup::get().makeCurrentQuantize(MGridQuantize(2, MGridQuantize::kDotted));
            quantizeChosen = host.scriptMenuChoice({"MIDI", "Over Quantize"});
        },
        [&] {
            quantized = notesOf(part);
            note();
            // "Transpose..." asks first: an amount of 12 typed into its focused field.
            transposeChosen = host.scriptMenuChoice({"MIDI", "Transpose..."});
            host.hold(600).type("12").key(ui::kKeyReturn).hold(300);
        },
        [&] {
            pitches = pitchesOf(part);
            note();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    EXPECT_TRUE(selected) << "the click did not select the part";
    EXPECT_TRUE(legatoChosen) << "\"Legato\" was not enabled";
    EXPECT_TRUE(quantizeChosen) << "\"Over Quantize\" was not enabled";
    ASSERT_EQ(before, (std::vector<NoteShape>{{0, 480}, {480, 480}, {960, 480}, {1440, 480}}));
    // The imported part ends with its second bar: the last note reaches 10 ticks past it.
    EXPECT_EQ(legato, (std::vector<NoteShape>{{0, 480}, {480, 480}, {960, 480}, {1440, 3840 + 10 - 1440}}));
    EXPECT_EQ(quantized, (std::vector<NoteShape>{{0, 480}, {720, 480}, {720, 480}, {1440, 3840 + 10 - 1440}}));
    EXPECT_TRUE(transposeChosen) << "\"Transpose...\" was not enabled";
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[1], counts[0] + 1);
    EXPECT_EQ(counts[2], counts[1] + 1);
    EXPECT_EQ(counts[3], counts[2] + 1);
    EXPECT_EQ(descriptions[1], "Legato");
    EXPECT_EQ(descriptions[2], "Quantize");
    EXPECT_EQ(descriptions[3], "Transpose");
    ASSERT_EQ(pitches.size(), 4u);
    for (size_t i = 0; i < pitches.size(); ++i)
        EXPECT_EQ(pitches[i], pitchesBefore[i] + 12) << "note " << i;
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
