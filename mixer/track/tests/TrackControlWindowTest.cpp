// The "Track Control" window on the headless window server: how its panel lays out an
// instrument's pop-up menus, knobs, faders and other controls, and what its "Off" and "Reset"
// switches send when clicked.

#include "midi/effects/tests/BuiltinEffectSupport.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "mixer/track/CtmEffectWindow.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using test::SwitchHost;
using test::builtin::Catcher;

// Two pop-up menus among knobs, a fader and a button (kind 4, which takes no cell of its
// own); "Hold" keeps still on Reset and Off.
constexpr const char* kScript = "STARTSCRIPT\n"
                                "DEVICENAME: Panel Synth\nDEVICESHORTNAME: Panel\nUNIQID: x41012245\n"
                                "EFFECTVALUE: Mode\nLONGNAME: Mode\nCONTROLLTYPE: POPUP_TYPE\nMAXVALUE: 2\n"
                                "DEFAULTVALUE: 1\nRESETVALUE: 0\nMIDISTRING: B0, 10, xx, 00\n"
                                "EFFECTVALUE: Level\nLONGNAME: Level\nCONTROLLTYPE: KNOB_TYPE\nMAXVALUE: 127\n"
                                "DEFAULTVALUE: 100\nRESETVALUE: 90\nMIDISTRING: B0, 07, xx, 00\n"
                                "EFFECTVALUE: Hold\nLONGNAME: Hold\nCONTROLLTYPE: BUTTON_TYPE\nMAXVALUE: 127\n"
                                "DEFAULTVALUE: 127\nRESETVALUE: 0\nVALUEFLAGS: NO_RESET_ON_OFF\n"
                                "MIDISTRING: B0, 40, xx, 00\n"
                                "EFFECTVALUE: Cut\nLONGNAME: Cut\nCONTROLLTYPE: FADER_TYPE\nMAXVALUE: 127\n"
                                "DEFAULTVALUE: 64\nRESETVALUE: 10\nMIDISTRING: B0, 4A, xx, 00\n"
                                "EFFECTVALUE: Wave\nLONGNAME: Wave\nCONTROLLTYPE: POPUP_TYPE\nMAXVALUE: 3\n"
                                "DEFAULTVALUE: 2\nRESETVALUE: 0\nMIDISTRING: B0, 11, xx, 00\n"
                                "EFFECTVALUE: Pan\nLONGNAME: Pan\nCONTROLLTYPE: KNOB_TYPE\nMAXVALUE: 127\n"
                                "DEFAULTVALUE: 64\nRESETVALUE: 63\nMIDISTRING: B0, 0A, xx, 00\n"
                                "EFFECTVALUE: Rev\nLONGNAME: Rev\nCONTROLLTYPE: KNOB_TYPE\nMAXVALUE: 127\n"
                                "DEFAULTVALUE: 40\nRESETVALUE: 0\nMIDISTRING: B0, 5B, xx, 00\n"
                                "MAPARRAY: PanelMap, Mode, Level, Hold, Cut, Wave, Pan, Rev\n"
                                "ENDSCRIPT\n";

class TrackControlWindow : public WindowTest {
protected:
    TrackControlWindow()
    {
        CTMDeviceLibrary::instance().clear();
        CTMScriptParser::instance().clear();
        std::string text = kScript;
        for (char& c : text)
            if (c == '\n')
                c = '\r';
        CTMScriptParser::instance().parseText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        CTMDeviceLibrary::instance().takeDevices(CTMScriptParser::instance());
        installTrackControlEditors();
        effect = new CtmEffect();
        effect->bind(&slots, 1, true, false);
        effect->getEffectOutput()->connect(&ear);
    }
    ~TrackControlWindow() override
    {
        if (window)
            window->close();
        run();
        ear.disconnectAll();
        effect->release();
        CTMDeviceLibrary::instance().clear();
        CTMScriptParser::instance().clear();
    }
    static raster::Point centreOf(const UView* view)
    {
        UPoint p(view->getWidth() / 2, view->getHeight() / 2);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // The frames of the panel's views of a class, in the panel's order.
    std::vector<URect> framesOf(const char* className) const
    {
        std::vector<UView*> children;
        window->getView()->getPanel()->getChildren(children);
        std::vector<URect> frames;
        for (UView* child : children)
            if (std::string(child->getClassName()) == className)
                frames.push_back(child->getFrame());
        return frames;
    }
    UTextSwitch* switchOver(const UValue* value) const
    {
        std::vector<UView*> children;
        window->getView()->getChildren(children);
        for (UView* child : children)
            if (auto* button = dynamic_cast<UTextSwitch*>(child); button && button->getValue() == value)
                return button;
        return nullptr;
    }
    std::vector<std::vector<uint8_t>> heard()
    {
        std::vector<std::vector<uint8_t>> bytes;
        for (const Catcher::Seen& seen : ear.seen)
            bytes.push_back({seen.status, seen.data1, seen.data2});
        ear.seen.clear();
        return bytes;
    }

    SwitchHost slots;
    Catcher ear;
    CtmEffect* effect = nullptr;
    CtmEffectWindow* window = nullptr;
};

// Pop-up menus first, 20 pixels apart; then cells of 51 by 74, three to a row, where only
// knobs and faders move on to the next cell.
TEST_F(TrackControlWindow, ThePanelPutsThePopupsFirstAndOnlyKnobsAndFadersTakeACell)
{
    window = new CtmEffectWindow(effect, "Track Control Test");
    window->show();
    run();
    ASSERT_NE(window->getView(), nullptr);
    ASSERT_EQ(effect->getControlCount(), 7);
    EXPECT_EQ(framesOf("UOptionMenu"), (std::vector<URect>{URect(2, 0, 150, 16), URect(2, 20, 150, 36)}))
        << "148 wide, within the view";
    EXPECT_EQ(window->getView()->getDeviceMenu()->getFrame(), URect(3, 12, 143, 25));
    // Level (column 0), Cut (column 1, shared with Hold before it), Pan (column 2), then Rev
    // opens the second row.
    EXPECT_EQ(framesOf("UKnob"),
              (std::vector<URect>{URect(2, 56, 38, 92), URect(104, 56, 140, 92), URect(2, 130, 38, 166)}));
    EXPECT_EQ(framesOf("USlider"), (std::vector<URect>{URect(57, 56, 83, 96)}));
    EXPECT_EQ(framesOf("UValueBox"),
              (std::vector<URect>{URect(2, 98, 53, 112), URect(53, 98, 104, 112), URect(53, 98, 104, 112),
                                  URect(104, 98, 155, 112), URect(2, 172, 53, 186)}));
    EXPECT_EQ(framesOf("UTextView").size(), 5u) << "a label in each non-pop-up control's cell";
}

// A click on "Off" sends every control's reset value once, one on "Reset" its default, on
// the track's channel; a control marked to keep still on both is set but not sent.
TEST_F(TrackControlWindow, OffAndResetClickedSendEveryControlButTheQuietOne)
{
    window = new CtmEffectWindow(effect, "Track Control Test");
    window->show();
    run();
    heard();
    UTextSwitch* off = switchOver(&effect->offValue());
    UTextSwitch* reset = switchOver(&effect->resetValue());
    ASSERT_TRUE(off && reset);
    const struct {
        UTextSwitch* button;
        std::vector<std::vector<uint8_t>> sent;
        int32_t hold;
    } clicks[] = {
        {off, {{0xB7, 0x10, 0}, {0xB7, 0x07, 90}, {0xB7, 0x4A, 10}, {0xB7, 0x11, 0}, {0xB7, 0x0A, 63}, {0xB7, 0x5B, 0}}, 0},
        {reset,
         {{0xB7, 0x10, 1}, {0xB7, 0x07, 100}, {0xB7, 0x4A, 64}, {0xB7, 0x11, 2}, {0xB7, 0x0A, 64}, {0xB7, 0x5B, 40}},
         127}};
    for (const auto& click : clicks) {
        host.click(centreOf(click.button));
        run();
        EXPECT_EQ(heard(), click.sent);
        EXPECT_EQ(effect->control(2).getValue(), click.hold) << "the quiet control is set all the same";
    }
}

}} // namespace
} // namespace lumetra::testing
