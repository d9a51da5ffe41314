// The audio preview controller: its previewer made by class name, the stored volume kept
// within the slider's range, the slider's dB law, auto play across selections, play while
// paused, both forms of its controls, the settings that outlive it, the time strip's cursor
// and the play state that follows the previewer only through the message queue.
#include "project/pool/PAudioPreviewController.h"

#include "audio/clips/tests/ClipTestSupport.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "mixer/ui/PDbValue.h"
#include "model/PPreviewer.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace lumetra {

// The audio file previewer as the controller sees it: it counts its starts and reports a
// position the test sets.
class PAudioFilePreviewer : public PPreviewer {
    LUMETRA_DECLARE_CLASS(PAudioFilePreviewer, PPreviewer)
public:
    CmObject* clone() const override { return nullptr; }
    bool startRange(PMediaDescriptor* item, int32_t start, int32_t length, CmObject* client) override
    {
        ++starts;
        lastItem = item;
        return PPreviewer::startRange(item, start, length, client);
    }
    double getPosition() const override { return position; }
    int starts = 0;
    PMediaDescriptor* lastItem = nullptr;
    double position = 0.0;
};

namespace {

using C = PAudioPreviewController;
using test::Ref;
constexpr const char* kSection = "Preview Test";

class PreviewControllerTest : public testing::WindowTest {
protected:
    void SetUp() override
    {
        test::startFormats();
        if (!PAudioFilePreviewer::typeNames.record)
            registerClass<PAudioFilePreviewer>(PPreviewer::classRecord(), &createDefaultInstance<PAudioFilePreviewer>);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        FDefaultPool::removeSection(kSection, 0);
        FMessenger::getMessenger()->dispatch();
    }
    void TearDown() override
    {
        FMessenger::getMessenger()->dispatch();
        FDefaultPool::removeSection(kSection, 0);
        UIDescription::setCurrent(nullptr);
        UIWizard::resetForTests();
        UScheme::resetSchemes();
    }
    // The skin's three button pictures, 10 × 8.
    static void addButtonPictures()
    {
        UIDescription* skin = UIWizard::instance().getDescription();
        for (const char* name : {"bmPreviewPlay", "bmPreviewStop", "bmPreviewPause"}) {
            auto* bitmap = new UBitmap(UPoint(10, 8));
            skin->addBitmap(name, bitmap);
            bitmap->release();
        }
        UIDescription::setCurrent(skin);
    }
    PAudioClip* clip(const std::string& name, int64_t frames = 4410)
    {
        test::AudioShape shape;
        shape.samples = std::vector<int16_t>(size_t(frames), 100);
        clips.emplace_back(test::clipOver(folder / name, shape));
        return clips.back().get();
    }
    static PAudioFilePreviewer* previewerOf(const C& controller)
    {
        return dynamic_cast<PAudioFilePreviewer*>(controller.getPreviewer());
    }
    static void deliver() { FMessenger::getMessenger()->dispatch(); }

    testing::TempFolder folder;
    std::vector<Ref<PAudioClip>> clips;
};

TEST_F(PreviewControllerTest, MakesItsPreviewerByClassNameAndKeepsAStoredVolumeInRange)
{
    const double low = dbToGain(-25.0), high = dbToGain(8.0);
    struct Case {
        const char* name;
        double stored;
        double volume;
    };
    const Case cases[] = {
        {"unity", 1.0, 1.0},
        {"silence stays", 0.0, 0.0},
        {"negative is silence", -3.0, 0.0},
        {"at the top", high, high},
        {"above the top", 100.0, high},
        {"at the bottom", low, low},
        {"below the bottom", low / 2, low},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FDefaultPool::getSection(kSection, 0, true)->setDouble(C::kVolumeKey, c.stored);
        {
            C controller(kSection);
            ASSERT_NE(previewerOf(controller), nullptr) << "made as \"PAudioFilePreviewer\"";
            EXPECT_NEAR(controller.getPreviewer()->getVolume(), c.volume, 1e-6);
        }
        FDefaultPool::removeSection(kSection, 0);
    }
    C unnamed;
    EXPECT_EQ(unnamed.getPreviewer()->getVolume(), 1.0) << "no section";
}

TEST_F(PreviewControllerTest, TheSliderRunsInDecibelsFromMinus25ToPlus8AboveItsSilentBottom)
{
    struct Case {
        float position;
        double db; // NaN: silence
    };
    const double silence = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case{0.0f, silence}, Case{-0.1f, silence}, Case{0.001f, -25.0 + 0.033}, Case{0.5f, -8.5},
                         Case{1.0f, 8.0}, Case{1.5f, 8.0}}) {
        SCOPED_TRACE(c.position);
        const double gain = C::gainAt(c.position);
        if (std::isnan(c.db)) {
            EXPECT_EQ(gain, 0.0);
        } else {
            EXPECT_NEAR(20.0 * std::log10(gain), c.db, 0.01);
            if (c.position <= 1.0f) {
                EXPECT_NEAR(C::positionOf(gain), c.position, 1e-4);
            }
        }
    }
    EXPECT_EQ(C::positionOf(0.0), 0.0f);

    // Through the controls: the bottom silences the previewer, the top is +8 dB.
    addButtonPictures();
    C controller(nullptr);
    Ref<UView> view(controller.createView(URect(0, 0, 85, 60)));
    controller.getVolumeValue()->changeValue(0);
    EXPECT_EQ(controller.getPreviewer()->getVolume(), 0.0);
    controller.getVolumeValue()->changeValue(100);
    EXPECT_NEAR(controller.getPreviewer()->getVolume(), dbToGain(8.0), 1e-5);
    controller.getVolumeValue()->changeValue(1);
    EXPECT_NEAR(20.0 * std::log10(controller.getPreviewer()->getVolume()), -25.0 + 0.33, 0.01) << "one step up";
}

TEST_F(PreviewControllerTest, AutoPlayStartsEachNewSelectionAndStopsForNone)
{
    C controller(nullptr);
    Ref<UView> view(controller.createView(URect(0, 0, 85, 60)));
    PAudioFilePreviewer* previewer = previewerOf(controller);
    PAudioClip* first = clip("first.wav");
    PAudioClip* second = clip("second.wav");

    controller.setClip(first);
    EXPECT_FALSE(previewer->isPlaying()) << "auto play is off";
    controller.getAutoPlayValue()->changeValue(1);
    EXPECT_TRUE(previewer->isPlaying()) << "switching it on plays the loaded clip";
    EXPECT_EQ(previewer->getClient(), &controller);
    EXPECT_EQ(previewer->lastItem, first);

    controller.setClip(second);
    EXPECT_TRUE(previewer->isPlaying());
    EXPECT_EQ(previewer->lastItem, second);
    EXPECT_EQ(previewer->starts, 2);

    controller.setClip(nullptr);
    EXPECT_FALSE(previewer->isPlaying());
    EXPECT_EQ(previewer->starts, 2);

    // togglePlay: a playing preview stops, a clip plays, none does nothing.
    EXPECT_TRUE(controller.togglePlay(first));
    EXPECT_TRUE(previewer->isPlaying());
    EXPECT_FALSE(controller.togglePlay(first));
    EXPECT_FALSE(previewer->isPlaying());
    EXPECT_FALSE(controller.togglePlay(nullptr));
}

TEST_F(PreviewControllerTest, PlayWhilePausedResumesAndTheButtonsFollowThroughTheQueue)
{
    addButtonPictures();
    C controller(nullptr);
    Ref<UView> view(controller.createView(URect(0, 0, 85, 60)));
    PAudioFilePreviewer* previewer = previewerOf(controller);
    ASSERT_NE(controller.getStopValue(), nullptr);
    ASSERT_NE(controller.getPauseValue(), nullptr);
    ASSERT_NE(controller.getTimeFrame(), nullptr);
    controller.setClip(clip("take.wav"));

    controller.getPlayValue()->changeValue(1);
    ASSERT_TRUE(previewer->isPlaying());
    controller.getPauseValue()->changeValue(1);
    ASSERT_TRUE(previewer->isPaused());
    controller.getPlayValue()->changeValue(1);
    EXPECT_TRUE(previewer->isPlaying()) << "resumed";
    EXPECT_EQ(previewer->starts, 1) << "not started again";

    // A change of the previewer reaches the buttons only when the queue is served.
    controller.getPauseValue()->setValue(0);
    controller.getPlayValue()->setValue(0);
    controller.getStopValue()->setValue(1);
    previewer->setPaused(true);
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(&controller));
    EXPECT_EQ(controller.getPauseValue()->getValue(), 0);
    deliver();
    EXPECT_EQ(controller.getPauseValue()->getValue(), 1);
    EXPECT_EQ(controller.getPlayValue()->getValue(), 0);
    EXPECT_EQ(controller.getStopValue()->getValue(), 0);
    EXPECT_TRUE(previewer->isPaused()) << "the controller did not hear its own settings";

    controller.getStopValue()->changeValue(1);
    EXPECT_FALSE(previewer->isPlaying());
    EXPECT_FALSE(previewer->isPaused());
    deliver();
    EXPECT_EQ(controller.getStopValue()->getValue(), 1);
}

TEST_F(PreviewControllerTest, WithoutTheButtonPicturesASinglePlayButtonReadsStopWhilePlaying)
{
    C controller(nullptr);
    Ref<UView> view(controller.createView(URect(0, 0, 85, 60)));
    auto* button = dynamic_cast<UTextButton*>(controller.getPlayButton());
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getName().text(), "Play");
    EXPECT_EQ(controller.getStopValue(), nullptr);
    EXPECT_EQ(controller.getTimeFrame(), nullptr) << "no slider and no time strip either";
    UScheme* scheme = UScheme::getCurrentScheme();
    EXPECT_EQ(button->getWidth(), scheme->getMetric(2));
    EXPECT_EQ(button->getHeight(), scheme->getMetric(1));

    controller.setClip(clip("take.wav"));
    controller.getPlayValue()->changeValue(1);
    ASSERT_TRUE(controller.getPreviewer()->isPlaying());
    deliver();
    EXPECT_STREQ(button->getName().text(), "Stop");
    controller.getPlayValue()->changeValue(1);
    EXPECT_FALSE(controller.getPreviewer()->isPlaying());
    deliver();
    EXPECT_STREQ(button->getName().text(), "Play");
    // The check box sits 4 pixels below the row.
    bool checkBox = false;
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        if (std::string(child->getName().text()) == "Auto Play") {
            checkBox = true;
            EXPECT_EQ(child->getFrame().top, button->getFrame().bottom + 4);
        }
    EXPECT_TRUE(checkBox);
}

TEST_F(PreviewControllerTest, TheVolumeAndAutoPlaySurviveIntoTheNextDialog)
{
    addButtonPictures();
    {
        C controller(kSection);
        Ref<UView> view(controller.createView(URect(0, 0, 85, 60)));
        controller.getVolumeValue()->changeValue(50);
        controller.getAutoPlayValue()->changeValue(1);
    }
    C next(kSection);
    EXPECT_NEAR(next.getPreviewer()->getVolume(), C::gainAt(0.5f), 1e-6);
    Ref<UView> view(next.createView(URect(0, 0, 85, 60)));
    EXPECT_EQ(next.getAutoPlayValue()->getValue(), 1);
    EXPECT_EQ(next.getVolumeValue()->getValue(), 50);
}

TEST_F(PreviewControllerTest, TheTimeStripsCursorFollowsThePositionAndStaysAtTheEnd)
{
    addButtonPictures();
    C controller(nullptr);
    Ref<UView> view(controller.createView(URect(0, 0, 85, 60)));
    EXPECT_EQ(controller.getTimeScaleView(), nullptr) << "nothing loaded";
    controller.setClip(clip("take.wav", 44100));
    PTimeScaleView* strip = controller.getTimeScaleView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getRetainCount(), 2) << "the controller's and the time frame's";
    const int32_t width = strip->getWidth();
    PAudioFilePreviewer* previewer = previewerOf(controller);
    previewer->startRange(nullptr, 0, 1000, &controller);
    FMessage idle(C::kIdleMessage);
    struct Case {
        double position;
        int32_t x;
    };
    for (const Case c : {Case{0.0, 0}, Case{-5.0, 0}, Case{250.0, width / 4}, Case{999.0, int32_t(0.999 * width)},
                         Case{1000.0, width}, Case{5000.0, width}}) {
        SCOPED_TRACE(c.position);
        previewer->position = c.position;
        EXPECT_TRUE(controller.handleMessage(&idle));
        EXPECT_EQ(strip->getCursorX(), c.x);
    }
    strip->retain();
    controller.setClip(nullptr);
    EXPECT_EQ(controller.getTimeScaleView(), nullptr) << "no clip, no strip";
    EXPECT_EQ(strip->getParent(), nullptr);
    EXPECT_EQ(strip->getRetainCount(), 1) << "only the test's own reference is left";
    strip->release();
}

} // namespace
} // namespace lumetra
