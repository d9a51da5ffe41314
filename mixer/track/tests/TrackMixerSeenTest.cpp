// The track mixer window with two audio and two MIDI channels, narrow and wide, and the
// settings windows of an audio and a MIDI channel, as the headless server shows them,
// against maps painted from the rules: each strip and each part made afresh and drawn
// alone in a window of its own at the rect the window gave its twin.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "midi/effects/PMidiEffectValues.h"
#include "mixer/track/PMidiSlotList.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "mixer/track/tests/TrackMixerScene.h"
#include "persistence/files/FPath.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/tests/SeenCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TrackMixerSeen : public WindowTest {
protected:
    TrackMixerSeen() { UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)); }
    raster::PixelMap contentOf(UWindow* window)
    {
        host.server().flush();
        return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
    }
    void settle()
    {
        run();
        drainMessages();
        run();
    }
    static URect rectIn(UView* view)
    {
        UPoint at(0, 0);
        view->localToWindow(at);
        return URect(at.x, at.y, at.x + view->getWidth(), at.y + view->getHeight());
    }
    static int colours(const raster::PixelMap& part)
    {
        std::set<uint32_t> seen;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                seen.insert(part.color(x, y).packed());
        return int(seen.size());
    }
    // Rows of each slot list below the view, in the order they stand.
    static void countSlotRows(UView* root, std::vector<int32_t>& rows)
    {
        if (auto* list = dynamic_cast<PMidiSlotList*>(root)) {
            rows.push_back(list->getChildCount());
            return;
        }
        std::vector<UView*> children;
        root->getChildren(children);
        for (UView* child : children)
            countSlotRows(child, rows);
    }
    // The rule's strips leave their channels before its window goes.
    void closeRule(UWindow* rule)
    {
        std::vector<UView*> ruled;
        rule->getChildren(ruled);
        for (UView* v : ruled)
            if (auto* s = dynamic_cast<PChannelView*>(v))
                s->setChannel(nullptr);
        rule->close();
        settle();
    }
    // Compares each view's rect in the window with the same rect of the rule window.
    void compare(UWindow* window, UWindow* rule, const std::vector<URect>& rects, const std::string& name,
                 size_t drawn)
    {
        window->invalidateAll();
        rule->invalidateAll();
        settle();
        const raster::PixelMap seen = contentOf(window);
        const raster::PixelMap expected = contentOf(rule);
        for (size_t i = 0; i < rects.size(); ++i) {
            URect r = rects[i];
            r.right = std::min(r.right, seen.width());
            r.bottom = std::min(r.bottom, seen.height());
            const raster::PixelMap part = crop(seen, r);
            if (i < drawn) {
                EXPECT_GT(colours(part), 1) << name << " " << i << " shows its controls";
            }
            expectGolden(part, crop(expected, r), name + "-" + std::to_string(i), 0);
        }
    }
};

TEST_F(TrackMixerSeen, NarrowAndWideStripsStandInIdOrderAndDrawAsTheyDoAlone)
{
    struct Case {
        int32_t style;
        const char* name;
        int32_t menuWidth;
    };
    for (const Case& c : {Case{0, "track-mixer-narrow", 48}, Case{1, "track-mixer-wide", 80}}) {
        TrackMixerScene scene(c.style);
        settle();
        std::vector<UView*> strips = scene.shown->getStrips();
        ASSERT_EQ(strips.size(), 4u) << c.name;
        int32_t midi = 0;
        for (UView* strip : strips)
            midi += std::strcmp(dynamic_cast<PChannelView*>(strip)->getChannel()->getClassName(), "PMidiChannel") == 0;
        EXPECT_EQ(midi, 2) << "two audio and two MIDI strips";
        UDocWindow* rule = open<UDocWindow>(scene.shown->getFrame(), "rule");
        std::vector<URect> rects;
        // The control strip, then each channel's strip, in the track mixer's (id) order.
        rects.push_back(rectIn(scene.shown->getControlStrip()));
        auto* control = new PTrackMixerControlStrip(scene.device, nullptr, nullptr);
        control->setFrame(rects.back(), false);
        rule->addChild(control);
        for (size_t i = 0; i < strips.size(); ++i) {
            auto* strip = dynamic_cast<PTrackMixerChannelStrip*>(strips[i]);
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->getChannel(), scene.device->getChannel(int32_t(i))) << c.name << " " << i;
            EXPECT_EQ(strip->getWidth(), c.menuWidth) << c.name << " " << i;
            const URect r = rectIn(strip);
            if (i > 0) {
                EXPECT_GE(r.left, rects.back().right) << "side by side";
            }
            rects.push_back(r);
            auto* alone = new PTrackMixerChannelStrip(strip->getName().text(), strip->getChannel(),
                                                      scene.device->getAttributesSet(0), nullptr, nullptr);
            alone->setIndex(int32_t(i));
            alone->setFrame(r, false);
            rule->addChild(alone);
        }
        compare(scene.shown, rule, rects, c.name, rects.size());
        closeRule(rule);
    }
}

TEST_F(TrackMixerSeen, SettingsWindowsOfAnAudioAndAMidiChannelDrawTheirPartsAsAlone)
{
    struct Case {
        int32_t channel;
        const char* name;
        size_t parts;
        bool filled; // MIDI slots hold effects
    };
    for (const Case& c : {Case{0, "settings-audio", 5, false}, Case{2, "settings-midi", 2, false},
                          Case{2, "settings-midi-filled", 2, true}}) {
        TrackMixerScene scene(1);
        if (c.filled)
            scene.fillSlots(c.channel);
        auto* settings = dynamic_cast<::lumetra::PTrackEffectWindow*>(scene.openSettings(c.channel));
        ASSERT_NE(settings, nullptr);
        settle();
        std::vector<UView*> parts = {settings->getContainer(1003), settings->getChannelView(),
                                     settings->getContainer(1004), settings->getContainer(1006),
                                     settings->getContainer(1005)};
        UDocWindow* rule = open<UDocWindow>(settings->getFrame(), "rule");
        std::vector<URect> rects;
        const int32_t types[] = {1003, 1001, 1004, 1006, 1005};
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i] || parts[i]->getWidth() == 0)
                continue;
            rects.push_back(rectIn(parts[i]));
            auto* alone = new PChannelView(URect(0, 0, 0, 0), types[i], nullptr);
            alone->setChannel(i == 0 ? static_cast<PDeviceNode*>(scene.device) : scene.channels[c.channel]);
            if (i == 1) {
                // The channel's own strip is the view it makes, not a container.
                alone->release();
                UView* own = scene.channels[c.channel]->createView(1001);
                ASSERT_NE(own, nullptr);
                if (auto* strip = dynamic_cast<PChannelView*>(own))
                    strip->setChannel(scene.channels[c.channel]);
                own->setFrame(rects.back(), false);
                rule->addChild(own);
                continue;
            }
            alone->setFrame(rects.back(), false);
            rule->addChild(alone);
        }
        EXPECT_EQ(rects.size(), c.parts) << c.name;
        if (c.filled) {
            // Two filled insert rows and one to choose in; one filled send and one empty.
            std::vector<int32_t> rows;
            countSlotRows(settings, rows);
            EXPECT_EQ(rows, (std::vector<int32_t>{3, 2})) << c.name;
            auto* midi = dynamic_cast<PMidiChannel*>(scene.channels[c.channel]);
            ASSERT_NE(midi, nullptr);
            EXPECT_STREQ(midi->getInsertTypeValue(2).getStringAt(midi->getInsertTypeValue(2).getValue()),
                         TrackMixerScene::kThru);
        }
        // The common strip and the channel's own strip at least draw controls.
        compare(settings, rule, rects, c.name, 2);
        closeRule(rule);
    }
}

// Edit > Copy on one MIDI strip and Edit > Paste on another: the settings go through the
// "Midi Mixer", the target keeps its name. The channels are made by class name, as a loaded
// project's are: they belong to the Midi Mixer all the same, which the window asks.
TEST_F(TrackMixerSeen, CopyAndPasteInTheWindowCarryAMidiChannelsSettingsToAnother)
{
    TrackMixerScene scene(1);
    PMidiMixerDevice& mixer = PMidiMixerDevice::instance();
    mixer.retain();
    scene.studio->addDevice(&mixer, PMidiMixerDevice::kStudioFlags);
    PMidiChannel* made[2] = {new PMidiChannel(), new PMidiChannel()};
    const char* names[2] = {"Lead", "Pad"};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(made[i]->getDevice(), &mixer);
        made[i]->setName(names[i]);
        made[i]->setChannelId((1u << 24) + 5 + uint32_t(i) * 2);
        made[i]->getVolumeValue().setValue(90 - 30 * i);
        ASSERT_TRUE(mixer.addMidiChannel(made[i]));
    }
    PMidiChannel* lead = made[0];
    PMidiChannel* pad = made[1];
    lead->getPanValue().changeValue(-20);
    settle();
    auto edit = [&](const char* name) {
        FMessage message(2000);
        message.setObject("Action", new GAction("Edit", name), 1);
        const bool taken = offerMessage(scene.window(), &message);
        settle();
        return taken;
    };
    UValue* paste = mixer.queryParameterKind5(PMixerDevice::kPasteTag);
    scene.device->selectChannel(lead);
    settle();
    ASSERT_EQ(scene.device->getSelectedChannel(0), lead);
    ASSERT_TRUE(edit("Copy"));
    EXPECT_EQ(paste->getValue(), 1);
    scene.device->selectChannel(pad);
    settle();
    ASSERT_TRUE(edit("Paste"));
    EXPECT_EQ(pad->getVolumeValue().getValue(), 90);
    EXPECT_EQ(pad->getPanValue().getValue(), -20);
    EXPECT_STREQ(pad->getName().text(), "Pad");
    EXPECT_EQ(pad->getParameterInt(PMixerDevice::kSelectedTag), 1);
    EXPECT_EQ(lead->getVolumeValue().getValue(), 90) << "the source is unchanged";
    EXPECT_STREQ(lead->getName().text(), "Lead");
    mixer.removeMidiChannel(pad);
    mixer.removeMidiChannel(lead);
    // The strips let go of them first.
    settle();
    for (PMidiChannel* channel : made)
        channel->release();
}


}} // namespace
} // namespace lumetra::testing
