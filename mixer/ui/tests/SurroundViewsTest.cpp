// The surround panner's views on a channel linked to a panner instance, in windows of the
// headless server: the values reach the panner as its parameters 0 and 1, the dot drags the
// published gains, and the small form's double click opens the panner's window.
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "mixer/ui/AOperatorViews.h"
#include "mixer/ui/AOperatorWindow.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UJoyPad.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Channel = FakeMixerChannel;

// The test skin's four pictures, by name.
std::map<std::string, UBitmap*> gArt;

class SurroundViews : public WindowTest {
protected:
    SurroundViews()
    {
        EXPECT_TRUE(AudioGraph::instance().setFormat(64, 1, 48000.0));
        const struct {
            const char* name;
            int32_t w, h;
        } art[] = {{"bmSurround", 322, 282}, {"bmSurroundDot", 12, 12}, {"bmSurroundSmall", 60, 50}, {"bmSmallDot", 4, 4}};
        for (const auto& a : art) {
            auto* bitmap = new UBitmap(UPoint(a.w, a.h));
            bitmap->fillColor(UColor(uint32_t(0x204060)));
            gArt[a.name] = bitmap;
        }
        AOpSurroundView::setBitmapSource([](const char* name) -> UBitmap* {
            const auto found = gArt.find(name);
            return found == gArt.end() ? nullptr : found->second;
        });
        registry.setContainer(nullptr);
        panner = new AOpSurround("Surround");
        EXPECT_TRUE(panner->initialise());
        EXPECT_TRUE(registry.registerOperator(panner));
        instance = panner->createInstance();
        EXPECT_TRUE(registry.addChannelLink(&linked, panner, instance, 20, false));
        window = open<UDocWindow>(URect(20, 40, 420, 400), "mixer");
    }
    ~SurroundViews() override
    {
        registry.clear();
        panner->release();
        AOpSurroundView::setBitmapSource(nullptr);
        for (auto& [name, bitmap] : gArt)
            bitmap->release();
        gArt.clear();
        AudioGraph::resetInstance();
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    AOpSurroundView* place(AOpSurroundView* view)
    {
        window->addChild(view);
        run();
        return view;
    }
    // The values tell their dependents when the controller delivers its posted messages.
    void settle() { UController::getController()->deliverPostedMessages(); }
    void drop(UView* view)
    {
        window->removeChild(view);
        view->release();
    }
    // The document windows that hold a surround display.
    std::vector<AOpSurroundDisplay*> displays() const
    {
        std::vector<AOpSurroundDisplay*> found;
        for (UWindow* w : desktop->getWindows(UDesktop::kDocumentPlane))
            for (UView* child = w->getFirstChild(); child; child = w->getChildAfter(child))
                if (auto* d = dynamic_cast<AOpSurroundDisplay*>(child))
                    found.push_back(d);
        return found;
    }

    FakeEngine engine;
    AOpXYZ& registry = AOpXYZ::instance();
    AOpSurround* panner = nullptr;
    AOperator* instance = nullptr;
    Channel linked{4, "Vox"};
    Channel unlinked{6, "Keys"};
    UDocWindow* window = nullptr;
};

// Each value's normalised value reaches the channel's panner, at construction and on every
// change; a missing value is the view's own 0 ... 32767.
TEST_F(SurroundViews, TheValuesReachThePannerNormalised)
{
    UIntValue x(0, 32767), y(0, 32767);
    x.setValue(32767);
    y.setValue(0);
    auto* view = place(new AOpSurroundView(URect(10, 10, 332, 292), &linked, false, &x, &y));
    EXPECT_FLOAT_EQ(instance->getParameter(0), 1.0f);
    EXPECT_FLOAT_EQ(instance->getParameter(1), 0.0f);
    EXPECT_STREQ(view->getName().text(), "Surround") << "the panner's name";
    const struct {
        int32_t x, y;
        float nx, ny;
    } cases[] = {{0, 32767, 0.0f, 1.0f}, {1, 32766, 1.0f / 32767, 32766.0f / 32767}, {24575, 16383, 24575.0f / 32767, 16383.0f / 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        x.setValue(c.x);
        y.setValue(c.y);
        settle();
        EXPECT_FLOAT_EQ(instance->getParameter(0), c.nx);
        EXPECT_FLOAT_EQ(instance->getParameter(1), c.ny);
        EXPECT_EQ(static_cast<AOpSurround*>(instance)->getGains(), AOpSurround::gainsFor(c.nx, c.ny));
    }

    auto* own = place(new AOpSurroundView(URect(10, 10, 70, 60), &linked, true, nullptr, nullptr));
    ASSERT_NE(own->getXValue(), nullptr);
    EXPECT_EQ(own->getXValue()->getMin(), 0);
    EXPECT_EQ(own->getXValue()->getMax(), 32767);
    EXPECT_EQ(own->getYValue()->getMax(), 32767);
    own->getXValue()->setValue(32767);
    settle();
    EXPECT_FLOAT_EQ(instance->getParameter(0), 1.0f);
    drop(own);
    drop(view);
}

// The pad covers the field inset by 10 pixels (1 in the small form).
TEST_F(SurroundViews, ThePadCoversTheFieldInsetWithItsReferenceAtTheFrontCentre)
{
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small);
        auto* view = place(new AOpSurroundView(URect(0, 0, small ? 60 : 322, small ? 50 : 282), &linked, small, nullptr, nullptr));
        const int32_t inset = small ? 1 : 10;
        EXPECT_EQ(view->getPad()->getFrame(), URect(inset, inset, (small ? 60 : 322) - inset, (small ? 50 : 282) - inset));
        EXPECT_EQ(view->getPad()->getHandleSize(), small ? 4 : 12) << "the dot's width";
        EXPECT_EQ(view->getPad()->getResetX(), 32767 / 2) << "half the x range";
        EXPECT_EQ(view->getPad()->getResetY(), 0);
        drop(view);
    }
}

// Dragging the dot past the field's corners moves the pan position to them: the panner's
// published gains follow.
TEST_F(SurroundViews, DraggingTheDotMovesThePannersGains)
{
    auto* view = place(new AOpSurroundView(URect(10, 10, 332, 292), &linked, false, nullptr, nullptr));
    UBitmapJoyPad* pad = view->getPad();
    host.press(global(pad, 150, 130)).moveTo(global(pad, 400, 400), 60).hold(30).release();
    run();
    EXPECT_FLOAT_EQ(instance->getParameter(0), 1.0f);
    EXPECT_FLOAT_EQ(instance->getParameter(1), 1.0f);
    EXPECT_EQ(static_cast<AOpSurround*>(instance)->getGains(), AOpSurround::gainsFor(1.0f, 1.0f));
    host.hold(1000).press(global(pad, 150, 130)).moveTo(global(pad, -100, -100), 60).hold(30).release();
    run();
    EXPECT_FLOAT_EQ(instance->getParameter(0), 0.0f);
    EXPECT_FLOAT_EQ(instance->getParameter(1), 0.0f);
    EXPECT_EQ(static_cast<AOpSurround*>(instance)->getGains(), AOpSurround::gainsFor(0.0f, 0.0f));
    drop(view);
}

// A channel without a panner: the field and the dot show, no gains change, a double click
// opens nothing.
TEST_F(SurroundViews, AChannelWithoutAPannerChangesNothing)
{
    const auto before = static_cast<AOpSurround*>(instance)->getGains();
    auto* view = place(new AOpSurroundView(URect(10, 10, 70, 60), &unlinked, true, nullptr, nullptr));
    ASSERT_NE(view->getPad(), nullptr);
    view->getXValue()->setValue(100);
    settle();
    EXPECT_EQ(static_cast<AOpSurround*>(instance)->getGains(), before);
    host.doubleClick(global(view, 30, 25));
    run();
    EXPECT_TRUE(displays().empty());
    drop(view);
}

// The small form's double click opens the panner's window once, as the panner's editor; a
// second one brings it to the front. The large form's opens nothing.
TEST_F(SurroundViews, TheSmallFormsDoubleClickOpensThePannerWindow)
{
    auto* large = place(new AOpSurroundView(URect(80, 10, 402, 292), &linked, false, nullptr, nullptr));
    host.doubleClick(global(large, 5, 5));
    run();
    EXPECT_TRUE(displays().empty()) << "the large form";
    drop(large);

    UIntValue x(0, 32767), y(0, 32767);
    auto* small = place(new AOpSurroundView(URect(10, 10, 70, 60), &linked, true, &x, &y));
    host.hold(1000).doubleClick(global(small, 30, 25));
    run();
    ASSERT_EQ(displays().size(), 1u);
    AOpSurroundDisplay* display = displays()[0];
    EXPECT_EQ(instance->getEditor(), display);
    EXPECT_STREQ(display->getName().text(), "Surround Panner - Vox");
    EXPECT_EQ(display->getView()->getFrame(), URect(0, 0, 322, 282));
    EXPECT_EQ(display->getView()->getXValue(), &x) << "the view's values";
    EXPECT_EQ(display->getWidth(), 322);
    EXPECT_EQ(display->getHeight(), 282);
    x.setValue(32767);
    settle();
    EXPECT_FLOAT_EQ(instance->getParameter(0), 1.0f);

    host.hold(1000).doubleClick(global(small, 30, 25));
    run();
    EXPECT_EQ(displays().size(), 1u) << "brought to the front, not opened again";
    display->closeWindow();
    run();
    EXPECT_TRUE(displays().empty());
    EXPECT_EQ(instance->getEditor(), nullptr) << "the closed window is no editor";
    drop(small);
}

// A value that goes away is forgotten: no push reaches a dead value.
TEST_F(SurroundViews, ADestroyedValueIsForgotten)
{
    auto* x = new UIntValue(0, 32767);
    auto* view = place(new AOpSurroundView(URect(10, 10, 70, 60), &linked, true, x, nullptr));
    x->release();
    EXPECT_EQ(view->getXValue(), nullptr);
    view->getYValue()->setValue(10);
    settle();
    drop(view);
}

// The mixer device's channels as the factory's channel source finds them.
struct MixerStandIn {
    Channel* channels[8] = {};
    UIntValue x{0, 32767}, y{0, 32767};
};
MixerStandIn* gMixer = nullptr;

bool findChannel(int32_t index, AOpSurroundFactory::Channel& out)
{
    if (!gMixer || index < 0 || index >= 8 || !gMixer->channels[index])
        return false;
    out.channel = gMixer->channels[index];
    out.x = &gMixer->x;
    out.y = &gMixer->y;
    return true;
}

class SurroundFactory : public SurroundViews {
protected:
    SurroundFactory()
    {
        mixer.channels[0] = &unlinked;
        mixer.channels[4] = &linked;
        gMixer = &mixer;
        AOpSurroundFactory::setChannelSource(&findChannel);
    }
    ~SurroundFactory() override
    {
        for (AOpSurroundDisplay* display : displays())
            display->closeWindow();
        run();
        AOpSurroundFactory::setChannelSource(nullptr);
        gMixer = nullptr;
    }
    AOpSurroundFactory* factory = AOpSurroundFactory::instance();
    MixerStandIn mixer;
};

// A stored "Channel" reopens that channel's panner window over the channel's own values, as
// the panner's editor; its attributes go back out with the channel. Negative is channel 0,
// and a channel without a panner (or none at all) opens nothing.
TEST_F(SurroundFactory, AStoredChannelReopensItsPannerWindow)
{
    EXPECT_STREQ(factory->getFactoryId(), "AOpSurround");
    const struct {
        int64_t channel;
        bool opens;
    } cases[] = {{4, true}, {-1, false}, {0, false}, {3, false}, {INT64_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        FAttributes stored;
        stored.setInt("Channel", c.channel);
        UWindow* window = factory->restoreWindowFromAttributes(stored, nullptr);
        run();
        EXPECT_EQ(window != nullptr, c.opens);
        if (!window)
            continue;
        AOpSurroundDisplay* display = AOpSurroundFactory::displayOf(window);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(factory->isFactoryOf(window));
        EXPECT_TRUE(window->isShown());
        EXPECT_EQ(instance->getEditor(), display);
        EXPECT_EQ(display->getView()->getXValue(), &mixer.x) << "the channel's own pan value";
        mixer.x.setValue(8191);
        settle();
        EXPECT_FLOAT_EQ(instance->getParameter(0), 8191.0f / 32767);
        FAttributes saved;
        EXPECT_TRUE(factory->saveWindowAttributes(window, saved, nullptr));
        EXPECT_EQ(saved.getInt("Channel"), 4);
        display->closeWindow();
        run();
    }
    EXPECT_TRUE(displays().empty());
    EXPECT_FALSE(factory->isFactoryOf(window)) << "a window without a display";
    FAttributes saved;
    EXPECT_TRUE(factory->saveWindowAttributes(window, saved, nullptr));
    EXPECT_EQ(saved.getInt("Channel"), 0);
}

// The oldest layouts keep two int32, the second the channel; an open window is reused.
TEST_F(SurroundFactory, TheStreamFormNamesTheChannelSecond)
{
    FMemoryStream stream;
    ASSERT_TRUE(stream.writeInt32(77));
    ASSERT_TRUE(stream.writeInt32(4));
    stream.rewind();
    UWindow* window = factory->restoreWindowFromStream(stream, nullptr);
    run();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(displays().size(), 1u);
    FAttributes stored;
    stored.setInt("Channel", 4);
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, nullptr), window) << "the panner's open editor";
    run();
    EXPECT_EQ(displays().size(), 1u);

    FMemoryStream shortStream;
    ASSERT_TRUE(shortStream.writeInt32(4));
    shortStream.rewind();
    EXPECT_EQ(factory->restoreWindowFromStream(shortStream, nullptr), nullptr) << "a short state";
}

// A channel whose panner is a plug-in: its window shows the effect's controls from the maker
// the operator display asks, titled after the channel, as the panner's editor; the factory
// knows it by the registry's link. Without a maker (the effect controls are not installed)
// nothing opens and the panner keeps no editor.
class PlugInPanner : public SurroundFactory {
protected:
    PlugInPanner()
    {
        plugIn = new AOperator("Pan Plug", &processor.record);
        plugIn->setPlugIn(true);
        plugIn->setPlugInIndex(9);
        plugIn->setEffect(&effect, true);
        EXPECT_TRUE(registry.addChannelLink(&bass, panner, plugIn, 21, false));
        mixer.channels[5] = &bass;
    }
    ~PlugInPanner() override
    {
        AOperatorDisplay::setControlsMaker(nullptr);
        std::vector<UWindow*> open;
        for (const int32_t plane : {UDesktop::kDocumentPlane, UDesktop::kFloatingPlane})
            for (UWindow* w : desktop->getWindows(plane))
                if (AOpSurroundFactory::pannerOf(w))
                    open.push_back(w);
        for (UWindow* w : open)
            w->close();
        run();
        registry.unlinkChannel(&bass);
    }
    static void installMaker()
    {
        AOperatorDisplay::setControlsMaker(
            [](ANEffectInterface*) -> UView* { return new UView(URect(0, 0, 150, 90), "controls"); });
    }

    FakeProcessor processor{2, 5};
    FakeEffect effect{processor};
    AOperator* plugIn = nullptr; // the registry's link holds it
    Channel bass{5, "Bass \xC3\xA9"};
};

TEST_F(PlugInPanner, ItsWindowShowsTheEffectsControlsOnlyWithAMaker)
{
    FAttributes stored;
    stored.setInt("Channel", 5);
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, nullptr), nullptr) << "no maker";
    EXPECT_EQ(plugIn->getEditor(), nullptr);
    UIntValue x(0, 32767), y(0, 32767);
    auto* small = place(new AOpSurroundView(URect(10, 10, 70, 60), &bass, true, &x, &y));
    EXPECT_FALSE(small->openPannerWindow());
    EXPECT_EQ(plugIn->getEditor(), nullptr);

    installMaker();
    UWindow* window = factory->restoreWindowFromAttributes(stored, nullptr);
    run();
    ASSERT_NE(window, nullptr);
    auto* editor = dynamic_cast<AOpPannerEditor*>(window->getFirstChild());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(AOpSurroundFactory::pannerOf(window), plugIn);
    EXPECT_EQ(AOpSurroundFactory::displayOf(window), nullptr);
    EXPECT_TRUE(factory->isFactoryOf(window));
    EXPECT_EQ(plugIn->getEditor(), editor);
    EXPECT_STREQ(editor->getName().text(), "Panner - Bass \xC3\xA9");
    ASSERT_NE(editor->getContent(), nullptr);
    EXPECT_EQ(editor->getContent()->getWidth(), 150);
    EXPECT_EQ(editor->getContent()->getHeight(), 90);
    FAttributes saved;
    EXPECT_TRUE(factory->saveWindowAttributes(window, saved, nullptr));
    EXPECT_EQ(saved.getInt("Channel"), 5);
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, nullptr), window) << "the open editor again";
    EXPECT_TRUE(small->openPannerWindow()) << "brought to the front";

    window->close();
    run();
    EXPECT_EQ(plugIn->getEditor(), nullptr) << "the closed window is no editor";
    drop(small);
}

// The small form's double click opens a plug-in panner's editor as a floating panel, as a
// document window with the option key held.
TEST_F(PlugInPanner, TheOptionKeyOpensTheEditorAsADocumentWindow)
{
    installMaker();
    UIntValue x(0, 32767), y(0, 32767);
    auto* small = place(new AOpSurroundView(URect(10, 10, 70, 60), &bass, true, &x, &y));
    const struct {
        bool option;
        int32_t kind;
    } cases[] = {{false, lumetra::UBaseView::kFloatingPanel}, {true, lumetra::UBaseView::kDocumentWindow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        if (c.option)
            host.keyDown(ui::kKeyOption);
        host.hold(1000).doubleClick(global(small, 30, 25));
        if (c.option)
            host.keyUp(ui::kKeyOption);
        run();
        auto* editor = dynamic_cast<AOpPannerEditor*>(plugIn->getEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWindowKind(), c.kind);
        ASSERT_NE(editor->getOwnWindow(), nullptr);
        EXPECT_TRUE(editor->getOwnWindow()->isShown());
        editor->closeWindow();
        run();
        EXPECT_EQ(plugIn->getEditor(), nullptr);
    }
    drop(small);
}

// A channel's link that ends (the channel goes, or its panner) closes the window that shows
// it, so no window is left over a channel that is gone.
TEST_F(SurroundFactory, AnEndedLinkClosesThePannerWindow)
{
    FAttributes stored;
    stored.setInt("Channel", 4);
    ASSERT_NE(factory->restoreWindowFromAttributes(stored, nullptr), nullptr);
    run();
    ASSERT_EQ(displays().size(), 1u);
    registry.unlinkChannel(&linked);
    run();
    EXPECT_TRUE(displays().empty());
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, nullptr), nullptr) << "no panner any more";
}

// Without a mixer device (no channel source) nothing opens.
TEST_F(SurroundFactory, WithoutAMixerDeviceNothingOpens)
{
    AOpSurroundFactory::setChannelSource(nullptr);
    FAttributes stored;
    stored.setInt("Channel", 4);
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, nullptr), nullptr);
    EXPECT_TRUE(displays().empty());
}

// A double click on a panner instance's box in the operator graph opens its channel's panner
// window over the channel's own pan values (once; again brings it to the front). The
// registered panner, linked to no channel, opens nothing; nor does an instance whose channel
// the mixer device does not know, beyond a window over values of its own.
TEST_F(SurroundFactory, ADoubleClickOnAPannersBoxOpensItsChannelsPannerWindow)
{
    auto* templateBox = new AOperatorView(URect(10, 10, 60, 40), panner);
    auto* instanceBox = new AOperatorView(URect(10, 100, 60, 130), instance);
    window->addChild(templateBox);
    window->addChild(instanceBox);
    run();
    host.doubleClick(global(templateBox, 8, 4));
    run();
    EXPECT_TRUE(displays().empty()) << "the registered panner has no channel";

    host.hold(1000).doubleClick(global(instanceBox, 8, 4));
    run();
    ASSERT_EQ(displays().size(), 1u);
    AOpSurroundDisplay* display = displays()[0];
    EXPECT_EQ(instance->getEditor(), display);
    EXPECT_EQ(display->getChannel(), &linked);
    EXPECT_STREQ(display->getName().text(), "Surround Panner - Vox");
    EXPECT_EQ(display->getView()->getXValue(), &mixer.x) << "the channel's own pan value";
    mixer.y.setValue(32767);
    settle();
    EXPECT_FLOAT_EQ(instance->getParameter(1), 1.0f);

    host.hold(1000).doubleClick(global(instanceBox, 8, 4));
    run();
    EXPECT_EQ(displays().size(), 1u) << "brought to the front, not opened again";
    display->closeWindow();
    run();

    // A channel the mixer device does not list: the window shows values of its own.
    mixer.channels[4] = nullptr;
    host.hold(1000).doubleClick(global(instanceBox, 8, 4));
    run();
    ASSERT_EQ(displays().size(), 1u);
    EXPECT_NE(displays()[0]->getView()->getXValue(), &mixer.x);
    EXPECT_NE(displays()[0]->getView()->getXValue(), nullptr);
    displays()[0]->closeWindow();
    run();
    for (UView* box : {static_cast<UView*>(templateBox), static_cast<UView*>(instanceBox)})
        drop(box);
}

}} // namespace
} // namespace lumetra::testing
