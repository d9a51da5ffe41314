/*
 * Builds three matching things from one small layout of strips and notes: the XML a remote reads,
 * the bytes it sends on reading it, and 200 steps of input with the state and feedback each should
 * leave. A controller, note or bank order changed in one of them must be changed in the others.
 * Each step carries the full state after it, so a test can compare after every step or only at the
 * end.
 */
#include "devices/remote/tests/SurfaceScript.h"

namespace lumetra::test {

std::string surfaceDescription()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r"
                       "<ctrltable name=\"Four\">\r";
    // Faders share controller 7 and differ by channel, whereas the mutes below share channel 0 and
    // differ by note.
    for (int i = 0; i < 4; ++i)
        text += "<ctrl><name>F" + std::to_string(i + 1) + "</name><stat>176</stat><chan>" + std::to_string(i) +
                "</chan><addr>7</addr><max>127</max><flags>3</flags></ctrl>\r";
    for (int i = 0; i < 4; ++i)
        text += "<ctrl><name>M" + std::to_string(i + 1) + "</name><stat>144</stat><chan>0</chan><addr>" +
                std::to_string(16 + i) + "</addr><max>127</max><flags>3</flags></ctrl>\r";
    // Flags 1 instead of 3: these two keys only receive, so they appear neither in the greeting
    // nor in any step's feedback.
    text += "<ctrl><name>Play</name><stat>144</stat><chan>0</chan><addr>94</addr><max>127</max><flags>1</flags></ctrl>\r"
            "<ctrl><name>Bank</name><stat>144</stat><chan>0</chan><addr>46</addr><max>127</max><flags>1</flags></ctrl>\r"
            "</ctrltable>\r";
    for (int bank = 0; bank < 2; ++bank) {
        text += bank == 0 ? "<bank name=\"Tracks 1-4\">\r" : "<bank name=\"Tracks 5-8\">\r";
        for (int i = 0; i < 4; ++i) {
            // F3 in the second bank gives 1 * 4 + 2 = channel 6.
            const std::string channel = std::to_string(bank * 4 + i);
            text += "<entry ctrl=\"F" + std::to_string(i + 1) + "\">\r<value><device>ZOV Mixer</device><chan>" + channel +
                    "</chan><tag>1025</tag><flags>0</flags></value>\r</entry>\r";
            text += "<entry ctrl=\"M" + std::to_string(i + 1) + "\">\r<value><device>ZOV Mixer</device><chan>" + channel +
                    "</chan><tag>1027</tag><flags>257</flags></value>\r</entry>\r";
        }
        text += "<entry ctrl=\"Play\">\r<command><category>Transport</category><action>Start</action><flags>1</flags>"
                "</command>\r</entry>\r<entry ctrl=\"Bank\">\r<command><category>Remote</category>"
                "<action>Bank Increment</action><flags>1</flags></command>\r</entry>\r</bank>\r";
    }
    return text + "</remotedescription>\r";
}

std::vector<SurfaceBytes> surfaceGreeting()
{
    // Holds only for a mixer whose faders and mutes are still 0.
    return {{0xB0, 7, 0}, {0xB1, 7, 0}, {0xB2, 7, 0}, {0xB3, 7, 0},
            {0x90, 16, 0}, {0x90, 17, 0}, {0x90, 18, 0}, {0x90, 19, 0}};
}

std::vector<SurfaceStep> surfaceScript()
{
    std::vector<SurfaceStep> steps;
    SurfaceStep state;
    for (int32_t k = 0; k < 200; ++k) {
        // Starts from the previous state; the feedback is cleared because a bank step's bytes
        // would otherwise carry over.
        SurfaceStep step = state;
        step.back.clear();
        const int32_t kind = k % 10;
        if (kind < 6) { // a fader move: no echo to the mover
            // At k = 13 the bank is 1, strip is 1 and value is 481 & 0x7F = 97, so channel 5 goes
            // to 97.
            const int32_t strip = k % 4, value = (k * 37) & 0x7F;
            step.messages = {{uint8_t(0xB0 | strip), 7, uint8_t(value)}};
            step.faders[step.bank * 4 + strip] = value;
        } else if (kind < 8) { // a mute press flips it; the release (velocity 0) changes nothing
            // Both mute steps of a group of ten hit the same strip: k = 6 sets it, k = 7 clears
            // it.
            const int32_t strip = (k / 10) % 4;
            step.messages = {{0x90, uint8_t(16 + strip), 127}, {0x90, uint8_t(16 + strip), 0}};
            step.mutes[step.bank * 4 + strip] ^= 1;
        } else if (kind == 8) { // play: on the press only
            // k = 8 presses, k = 18 releases, so runs ends at 10.
            const bool press = k % 20 == 8;
            step.messages = {{0x90, 94, uint8_t(press ? 100 : 0)}};
            step.runs += press ? 1 : 0;
        } else { // the bank key: the surface gets the new bank's faders, then its mutes
            step.messages = {{0x90, 46, 127}};
            // Flipped before the feedback is built, which must show the bank just entered.
            step.bank ^= 1;
            for (int32_t strip = 0; strip < 4; ++strip)
                step.back.push_back({uint8_t(0xB0 | strip), 7, uint8_t(step.faders[step.bank * 4 + strip])});
            // A mute of 1 on the range 0..1 is sent as 1 * 128 / 2 = 64.
            for (int32_t strip = 0; strip < 4; ++strip)
                step.back.push_back({0x90, uint8_t(16 + strip), uint8_t(step.mutes[step.bank * 4 + strip] * 64)});
        }
        steps.push_back(step);
        state = step;
    }
    return steps;
}

} // namespace lumetra::test
