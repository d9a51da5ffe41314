// The info line's controller of audio events over a project at 48 kHz with one audio track
// holding an event of a 10 s clip "Take", from 1 s, two seconds long: the twelve fields,
// and each edit as the command it performs, its description and its undo step, or the
// limit it is pulled to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "mixer/ui/PDbValue.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "project/trackpanels/MAudioEventController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A double, so that products such as 2 * kRate stay in floating point; a length of 2 s is 96000
// samples.
constexpr double kRate = 48000.0;

// Builds the track, clip and event anew for each test; the root, the context and the controller
// are members that come from ControllerFixture.
class AudioEventControllerTest : public testing::ControllerFixture {
public:
    void SetUp() override
    {
        // Has to come first: the sample rate, the track and the track list below all need the open
        // root.
        openRoot();
        root->setSampleRate(float(kRate));
        track = new MAudioTrackEvent(root, PortReference(), "Vocals");
        ASSERT_TRUE(root->getTrackList()->addEvent(track));
        // 10 * 48000 = 480000 samples, the length that the offset edits run up against.
        clip = test::makeClip("Take", kRate, int64_t(10 * kRate));
        // The units are mixed: the start is in seconds, the offset and the length are in samples.
        // 1.0 s plus 96000 samples puts the end at 3.0 s.
        event = test::makeEvent(clip, 1.0, 0.0, 2 * kRate);
        ASSERT_TRUE(track->getNode()->addEvent(event));
        // The context is made from the node that already holds the event, and the controller is
        // then asked for that event.
        context = MContext::createForNode(track->getNode());
        ASSERT_NE(context, nullptr);
        controller = controllerFor(event);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        closeRoot();
        // The test keeps its own reference to the clip and gives it up only after the root that
        // used it is closed. The track and the event were handed to the project and are not
        // released here.
        clip->release();
    }
    // Goes through the controller's value and not the event's setter, so the edit takes the same
    // way as a typed one and can produce a command.
    void typeDb(float db) const { static_cast<PDbValue*>(value("volume"))->changeFloatValue(db); }

    MAudioTrackEvent* track = nullptr;
    PAudioClip* clip = nullptr;
    MAudioEvent* event = nullptr;
};

TEST_F(AudioEventControllerTest, TwelveFieldsOnTheirValues)
{
    EXPECT_TRUE(controller->isA("MAudioEventController"));
    ASSERT_EQ(controller->getInfoCount(), 12);
    const char* titles[] = {"File",    "Description", "Start Position", "End",     "Length", "Offset",
                            "Snap Position", "Volume", "Fade In",       "Fade Out", "Mute",  "Lock"};
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_STREQ(controller->getInfoTitle(i), titles[i]) << i;
        UView* control = controller->createInfoControl(i);
        ASSERT_NE(control, nullptr) << i;
        // Made on (0, 0, 20, 20); the volume box widens for its unit.
        const URect frame = control->getFrame();
        // Only the right edge of field 7 is replaced by 20 before comparing, so the volume box's
        // left, top and bottom are still checked.
        EXPECT_EQ(URect(frame.left, frame.top, i == 7 ? 20 : frame.right, frame.bottom), URect(0, 0, 20, 20)) << i;
        control->release();
    }
    // Index 12 is one past the last field: the title and the control both come back null.
    EXPECT_EQ(controller->getInfoTitle(12), nullptr);
    EXPECT_EQ(controller->createInfoControl(12), nullptr);
    EXPECT_EQ(controller->findValue("name"), nullptr);
    EXPECT_EQ(controller->findValue("transpose"), nullptr);

    EXPECT_STREQ(text("fileName")->getText().text(), "Take");
    // No description: the clip's name.
    EXPECT_STREQ(text("eventName")->getText().text(), "Take");
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(value("start"))->getTime().getValue(), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(value("end"))->getTime().getValue(), 3.0);
    // The fresh event's snap position reads the same as its start, which is why typing 1.5 there
    // later means a move of 0.5 s.
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(value("snapPoint"))->getTime().getValue(), 1.0);
    // A gain of 1.0 is 20 * log10(1) = 0 dB; the tolerance absorbs the rounding of the conversion.
    EXPECT_NEAR(static_cast<PDbValue*>(value("volume"))->getFloatValue(), 0.0f, 1e-4);
}


TEST_F(AudioEventControllerTest, EachEditIsOneCommandOrPulledToItsLimit)
{
    using T = AudioEventControllerTest;
    // Decibels to linear gain, the form the event stores: -6 dB gives about 0.501, +6 dB about
    // 1.995 and -60 dB 0.001.
    auto gainOf = [](double db) { return std::pow(10.0, db / 20.0); };
    // Each row holds a label, the edit, the number of undo steps expected, their description and a
    // check. The rows count on starting from the fixture's state: a later end of 4.0 gives 3 s
    // only if the start is back at 1.0 after the row before. The offset's limit is the clip less
    // the event, 10 s - 2 s = 8 s or 384000 samples, so 9 s is pulled back to 8 s and still makes
    // a step.
    const std::vector<testing::FieldEdit<T>> edits = {
        {"a description", [](T& t) { t.text("eventName")->changeText("Chorus take"); }, 1, "Set Event Description",
         [](T& t) { EXPECT_STREQ(t.event->getDescription(), "Chorus take"); }},
        {"the clip's name clears the description",
         [](T& t) {
             // Set on the event directly, so that the single step expected belongs to the name
             // change that follows.
             t.event->setDescription("Old");
             t.text("eventName")->changeText("Take");
         },
         1, "Set Event Description",
         [](T& t) {
             // The description becomes null, not a copy of "Take"; the field still reads "Take"
             // because it falls back to the clip's name.
             EXPECT_EQ(t.event->getDescription(), nullptr);
             EXPECT_STREQ(t.text("eventName")->getText().text(), "Take");
         }},
        {"the clip's name without a description", [](T& t) { t.text("eventName")->changeText("Take"); }, 0, "",
         [](T& t) { EXPECT_EQ(t.event->getDescription(), nullptr); }},
        {"-6 dB", [](T& t) { t.typeDb(-6.0f); }, 1, "Set Volume",
         [&](T& t) { EXPECT_NEAR(t.event->getVolume(), gainOf(-6.0), 1e-4); }},
        {"0 dB at unity", [](T& t) { t.typeDb(0.0f); }, 0, "", [](T& t) { EXPECT_FLOAT_EQ(t.event->getVolume(), 1.0f); }},
        {"+6 dB, the top", [](T& t) { t.typeDb(6.0f); }, 1, "Set Volume",
         [&](T& t) { EXPECT_NEAR(t.event->getVolume(), gainOf(6.0), 1e-4); }},
        {"above the top", [](T& t) { t.typeDb(6.5f); }, 1, "Set Volume",
         [&](T& t) { EXPECT_NEAR(t.event->getVolume(), gainOf(6.0), 1e-4); }},
        {"just below the top", [](T& t) { t.typeDb(5.9f); }, 1, "Set Volume",
         [&](T& t) { EXPECT_NEAR(t.event->getVolume(), gainOf(5.9), 1e-4); }},
        {"-60 dB, the bottom", [](T& t) { t.typeDb(-60.0f); }, 1, "Set Volume",
         [&](T& t) { EXPECT_NEAR(t.event->getVolume(), gainOf(-60.0), 1e-6); }},
        {"below the bottom", [](T& t) { t.typeDb(-70.0f); }, 1, "Set Volume",
         [&](T& t) { EXPECT_NEAR(t.event->getVolume(), gainOf(-60.0), 1e-6); }},
        {"a later start", [](T& t) { t.typeTime("start", 4.0); }, 1, "Move Events",
         [](T& t) {
             // Typing a start moves the event whole: the length stays 96000 samples, where typing
             // an end changes it.
             EXPECT_DOUBLE_EQ(t.event->getStart(), 4.0);
             EXPECT_DOUBLE_EQ(t.event->getLength(), 2 * kRate);
         }},
        {"a later end", [](T& t) { t.typeTime("end", 4.0); }, 1, "Size Events",
         [](T& t) { EXPECT_NEAR(t.event->getLength(), 3 * kRate, 1e-6); }},
        {"an offset", [](T& t) { t.relative("offset")->changeValue(kRate); }, 1, "Set Offset",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getOffset(), kRate); }},
        {"an offset at the clip's end less the event", [](T& t) { t.relative("offset")->changeValue(8 * kRate); }, 1,
         "Set Offset", [](T& t) { EXPECT_DOUBLE_EQ(t.event->getOffset(), 8 * kRate); }},
        {"an offset past the clip's end", [](T& t) { t.relative("offset")->changeValue(9 * kRate); }, 1,
         "Set Offset", [](T& t) { EXPECT_DOUBLE_EQ(t.event->getOffset(), 8 * kRate); }},
        {"a negative offset", [](T& t) { t.relative("offset")->changeValue(-5.0); }, 0, "",
         [](T& t) {
             // -5 is pulled to 0, which the offset already is, so there is nothing to perform. The
             // field must drop the typed number and show 0 again.
             EXPECT_DOUBLE_EQ(t.event->getOffset(), 0.0);
             EXPECT_DOUBLE_EQ(t.relative("offset")->getTimeValue(), 0.0);
         }},
        {"a fade in", [](T& t) { t.relative("fadeIn")->changeValue(4800.0); }, 1, "Modify Fade In",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getFadeInLength(), 4800.0); }},
        {"a fade in longer than the event", [](T& t) { t.relative("fadeIn")->changeValue(5 * kRate); }, 1,
         "Modify Fade In", [](T& t) { EXPECT_DOUBLE_EQ(t.event->getFadeInLength(), 2 * kRate); }},
        {"a fade out", [](T& t) { t.relative("fadeOut")->changeValue(9600.0); }, 1, "Modify Fade Out",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getFadeOutLength(), 9600.0); }},
        {"a snap position moves the event by the difference", [](T& t) { t.typeTime("snapPoint", 1.5); }, 1,
         "Move Events",
         [](T& t) {
             // 1.5 - 1.0 = 0.5 s is added to the start; the length and the offset into the clip
             // stay as they were.
             EXPECT_DOUBLE_EQ(t.event->getStart(), 1.5);
             EXPECT_DOUBLE_EQ(t.event->getLength(), 2 * kRate);
             EXPECT_DOUBLE_EQ(t.event->getOffset(), 0.0);
         }},
        {"mute at once, and the fades close", [](T& t) { t.value("muted")->changeValue(1); }, 0, "",
         [](T& t) {
             // Muting takes effect without an undo step, hence the 0 in this row. The volume stays
             // open while both fades close.
             EXPECT_TRUE(t.event->isMuted());
             EXPECT_FALSE(t.value("fadeIn")->isEnabled());
             EXPECT_FALSE(t.value("fadeOut")->isEnabled());
             EXPECT_TRUE(t.value("volume")->isEnabled());
         }},
        {"a lock", [](T& t) { t.value("locked")->changeValue(4); }, 1, "Lock Event",
         [](T& t) {
             // The value 4 chosen in the lock field sets this flag, which closes the volume and
             // the name but leaves the start editable.
             EXPECT_TRUE(t.event->hasFlag(MEvent::kOtherLocked));
             EXPECT_FALSE(t.value("volume")->isEnabled());
             EXPECT_FALSE(t.value("eventName")->isEnabled());
             EXPECT_TRUE(t.value("start")->isEnabled());
         }},
        {"a clip outside a pool keeps its name", [](T& t) { t.text("fileName")->changeText("Other"); }, 0, "",
         [](T& t) {
             // The refused name must leave the field as well as the clip, so both are checked.
             EXPECT_STREQ(t.event->getClipName(), "Take");
             EXPECT_STREQ(t.text("fileName")->getText().text(), "Take");
         }},
    };
    // The lambdas above hold gainOf by reference, so the rows have to run while this function is
    // still active.
    testing::runEdits<T>(*this, edits);
}

TEST_F(AudioEventControllerTest, ALockedTrackDisablesEveryField)
{
    // The flag is set straight on the track, and the update below makes the controller look at its
    // node again. The lock of the track closes even the event's own lock and start fields, unlike
    // the event's lock in the edits above.
    track->setFlag(MEvent::kPositionLocked, true);
    controller->update(context->getNode(), 0);
    for (const char* name : {"fileName", "eventName", "start", "end", "length", "offset", "snapPoint", "volume",
                             "fadeIn", "fadeOut", "muted", "locked"})
        EXPECT_FALSE(value(name)->isEnabled()) << name;
}

}} // namespace
} // namespace lumetra
