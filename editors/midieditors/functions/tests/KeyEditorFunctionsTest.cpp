// The MIDI functions in a real key editor: its selection narrows them to the selected
// notes, and a part in linear time is quantized as a musical one is.
#include "editors/midi/tests/KeyEditorFixture.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace {

class KeyEditorFunctions : public KeyEditorTest {
protected:
    MMidiNote* add(double start, int32_t key, int32_t velocity = 100)
    {
        auto* made = new MMidiNote(key, velocity);
        made->setStart(start);
        made->setLength(0.1);
        part->getNode()->addEvent(made);
        return made;
    }
    int32_t choose(const char* name)
    {
        auto* action = new GAction("MIDI", name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(viewer, &message);
        action->release();
        return answer;
    }
};

TEST_F(KeyEditorFunctions, FixedVelocityChangesOnlyTheSelectedNotesOrEveryNoteWithoutASelection)
{
    std::vector<MMidiNote*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(add(0.5 * i, 60 + i, 30));
    open();
    getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes())->getInsertVelocity()->setValue(90);
    for (int i : {0, 2, 4})
        viewer->getSelection()->add(made[size_t(i)]);
    EXPECT_EQ(choose("Fixed Velocity"), 1);
    std::vector<int32_t> velocities;
    for (MMidiNote* note : made)
        velocities.push_back(note->getValue());
    EXPECT_EQ(velocities, (std::vector<int32_t>{90, 30, 90, 30, 90}));
    viewer->getSelection()->removeAll();
    EXPECT_EQ(choose("Fixed Velocity"), 1);
    for (MMidiNote* note : made)
        EXPECT_EQ(note->getValue(), 90);
}

TEST_F(KeyEditorFunctions, APartInLinearTimeIsQuantizedOnTheProjectsGrid)
{
    // The key editor's part works in seconds: tick 130 and its sixteenth 120 in seconds.
    MMidiNote* played = add(partContext->ppqToSeconds(130.0) - partContext->getOrigin().getValue(), 60);
    const double expected = partContext->globalToLocal(partContext->ppqToSeconds(120.0));
    const double unquantized = played->getStart();
    open();
    EXPECT_EQ(choose("Quantize"), 1);
    EXPECT_NEAR(played->getStart(), expected, 1e-9);
    EXPECT_NEAR(played->getStart() + played->getInitialStartOffset(), unquantized, 1e-9);
    EXPECT_EQ(choose("Undo Quantize"), 1);
    EXPECT_NEAR(played->getStart(), unquantized, 1e-9);
}

} // namespace
} // namespace lumetra::testing
