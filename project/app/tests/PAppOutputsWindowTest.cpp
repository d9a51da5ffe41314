// The mixer's outputs window in the running program: Devices > "ZOV Outputs" opens it with a
// strip for each output pair holding a strip for each of its busses; while the demo's tone plays
// the first bus's meter and peak readout follow it, a drag of its volume down lowers the saved
// project's mixdown by the fader's gain, a drag to the top overloads the output and lights its
// clip lamp, and a click on the lamp puts it out and clears the peak.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/audio/VolumeTable.h"
#include "foundation/containers/CmLinkedList.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/cli/DemoInputs.h"
#include "transport/TGTransport.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindow.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/editors/ZOVOutputWindow.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Loud enough that the output's volume at its top (+6 dB) takes it past full scale, and quiet
// enough that at unity it stays below.
constexpr double kToneAmplitude = 0.9;

// The demo's tone again, louder, over the file the project plays (16-bit stereo Wave).
bool writeLoudTone(const std::filesystem::path& file)
{
    cli::DemoTone tone;
    tone.amplitude = kToneAmplitude;
    // The cast drops any fraction of a frame, so the sizes in the header and the sample loop below
    // agree on one whole number of frames.
    const auto frames = int64_t(tone.seconds * tone.rate);
    const uint32_t channels = uint32_t(tone.channels), rate = uint32_t(tone.rate);
    const uint32_t dataBytes = uint32_t(frames) * channels * 2;
    std::string bytes;
    // Appends the low `width` bytes of a value, lowest byte first, as a Wave file stores its
    // numbers: put(0x0102, 2) adds 02, then 01.
    const auto put = [&](uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, and the samples come on top.
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    // The format chunk: 16 bytes long, format 1 (plain PCM), channels, frames per second, bytes
    // per second, bytes per frame, bits per sample. Both the order and the widths are fixed by the
    // format.
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    // Samples are interleaved, and the channels of a frame all get the same value, so the sides
    // start out at the same level.
    for (int64_t frame = 0; frame < frames; ++frame)
        for (uint32_t c = 0; c < channels; ++c)
            put(uint16_t(cli::demoToneSample(tone, frame)), 2);
    // Binary mode keeps bytes that look like line ends from being translated on some platforms;
    // trunc drops the former contents, so nothing of a longer file remains behind the new samples.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open or write leaves the stream in a failed state, which turns into false here and
    // stops the test at its check of `loud`.
    return bool(out);
}

// The loudest sample of each channel of a 16-bit Wave file; none when it is not one.
std::vector<double> channelPeaksOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty string, which the size check below
    // turns into an empty result.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t format = bytes.find("fmt "), data = bytes.find("data");
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || format == std::string::npos ||
        data == std::string::npos || format + 12 > bytes.size())
        return {};
    // The channel count lies 10 bytes into the format chunk: 4 of name, 4 of size, 2 of format.
    // The uint8_t casts stop a byte of 0x80 or more from being sign-extended into the upper bits.
    const size_t channels = uint8_t(bytes[format + 10]) | size_t(uint8_t(bytes[format + 11])) << 8;
    // Zero channels would make the modulo in the loop below a division by zero.
    if (channels == 0)
        return {};
    std::vector<int> peaks(channels, 0);
    size_t channel = 0;
    // Skips the chunk's name and size, then steps through 16-bit samples while `channel` goes
    // round: with two channels 0, 1, 0, 1. The at + 1 test leaves out an odd last byte.
    for (size_t at = data + 8; at + 1 < bytes.size(); at += 2, channel = (channel + 1) % channels) {
        // The two bytes are joined low byte first and then read as signed: FF FF becomes -1. The
        // absolute value is taken as an int because 32768, from the lowest sample -32768, does not
        // fit in 16 bits.
        const auto sample = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
        peaks[channel] = std::max(peaks[channel], std::abs(int(sample)));
    }
    std::vector<double> shown;
    // Full scale is 1.0: a peak of 16384 gives 0.5, and the highest positive sample, 32767, stays
    // just below 1.0.
    for (int peak : peaks)
        shown.push_back(peak / 32768.0);
    return shown;
}

// The first view of a class in a view, or null.
template <class View>
View* firstIn(UView& root, const char* className)
{
    CmLinkedList views;
    root.collectViews(className, views);
    // The cast is unchecked, so the class name passed in has to fit the View type asked for.
    View* found = views.isEmpty() ? nullptr : static_cast<View*>(views.at(0));
    views.removeAll();
    return found;
}

raster::Point onDesktop(const UView& view, int32_t x, int32_t y)
{
    // localToGlobal changes the point in place, from the view's own coordinates to those the
    // host's mouse calls are given here.
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

std::string shownText(UTextDisplay* display)
{
    CmStr text;
    // A missing display or one without a value reads as an empty string, so callers need no check
    // of their own.
    if (display != nullptr && display->getValue() != nullptr)
        display->getValue()->getString(text);
    // Building a std::string from a null pointer is undefined, hence the fallback to an empty
    // literal.
    return text.text() != nullptr ? text.text() : "";
}

// Prepares the louder demo project on disk before the test body runs. Success is kept in `project`
// and `loud` because a constructor cannot use the ASSERT macros; the test checks both first.
class AppOutputsWindow : public AppTest {
protected:
    AppOutputsWindow()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
        // Comes after the project is made, since it replaces the sine.wav in that project's
        // folder. With an empty project path nothing is written and `loud` stays false.
        loud = !project.empty() && writeLoudTone(folders.root() / "demo" / "sine.wav");
    }
    // The stereo mixdown of the project's first three seconds (the tone lies at 1.0 s), by the
    // command line's export of the saved file.
    std::vector<double> mixdownPeaks(const std::string& name)
    {
        const std::filesystem::path out = folders.root() / (name + ".wav");
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. If the export
        // leaves no file, the result is empty and the caller's check for two channels stops the
        // test.
        EXPECT_EQ(runCommand(demoCliCommand(folders.root() / "demo") + "export-mixdown " +
                             quoted(std::filesystem::path(project)) + " " + quoted(out) + " --to 3 >/dev/null 2>&1"),
                  0);
        return channelPeaksOf(out);
    }
    AppStep stepUntil(std::function<bool()> condition) { return stepFollowingTheDevice(host, clock, std::move(condition)); }
    static ZOVOutputWindow* settledOutputsWindow()
    {
        // Null until the window is open, shown and has no area left to repaint; the step that
        // calls this returns false on null and so waits.
        ZOVOutputWindow* pane = ZOVOutputWindow::getOpen();
        UWindow* window = pane != nullptr ? pane->getOwnWindow() : nullptr;
        return window != nullptr && window->isShown() && window->getInvalidArea().isEmpty() ? pane : nullptr;
    }

    std::string project;
    bool loud = false;
    // Has to be declared before `clock`, which is built from it: members are constructed in order
    // of declaration and destroyed in reverse.
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// The steps run inside the application and mostly store what they see in locals; the checks follow
// once it is released. The order matters: export at unity, play, drag down, save, drag up, play
// again, click the lamp, then export the saved file.
TEST_F(AppOutputsWindow, TheFirstBussMeterPeakVolumeAndClipFollowTheToneAndTheUsersClicks)
{
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(loud);
    // Has to run before the application saves the lowered volume into the same project file.
    const std::vector<double> before = mixdownPeaks("before");
    ASSERT_EQ(before.size(), 2u);
    EXPECT_GT(before[0], 0.3) << "the tone sounds";
    EXPECT_LT(before[0], 1.0) << "the tone stays below full scale at unity";

    auto* application = new PApplication();
    application->setStartupProjects({project});
    ZOVOutputWindow* pane = nullptr;
    ZOVMultiOutputStrip* bus = nullptr;
    int32_t pairs = 0, busStrips = 0, outputs = 0;
    std::vector<int32_t> busesShown;
    UBitmapScale* meter = nullptr;
    USlider* volume = nullptr;
    UTextDisplay* readout = nullptr;
    UCheckBoxBase* clip = nullptr;
    ZOVMixerDevice* mixer = nullptr;
    std::vector<bool> bound;
    // -1 means that a step never got as far as reading the value, which keeps it apart from a real
    // reading of 0.
    int32_t beforeTone = 0, whileTone = 0, volumeDown = -1, volumeTop = -1, volumeMost = -1;
    int32_t linked = -1, rightVolume = -1;
    std::string readoutBefore, readoutWhileTone, readoutAfterClick;
    double peakWhileTone = 0.0, peakOverloaded = 0.0;
    int32_t clipAtUnity = -1, clipOverloaded = -1, clipAfterClick = -1;
    std::optional<raster::PixelMap> playing, overloaded;
    const auto level = [&] { return meter != nullptr && meter->getValue() != nullptr ? meter->getValue()->getValue() : 0; };
    // Reads the peak from the mixer, not from the window, so the displayed text can be checked
    // against it. A missing mixer or a parameter that is not a float gives 0.0.
    const auto peakValue = [&] {
        auto* value = mixer != nullptr ? dynamic_cast<UFloatValue*>(mixer->queryParameterKind5(ZOVMixerDevice::kTagPeak0))
                                       : nullptr;
        return value != nullptr ? double(value->getFloatValue()) : 0.0;
    };
    const auto clipValue = [&] { return clip != nullptr && clip->getValue() != nullptr ? clip->getValue()->getValue() : -1; };
    // Moves the pointer to the same spot before a capture, so the pictures do not depend on where
    // the last drag or click left it. `pane` must be set; both callers have already found the lamp
    // inside it.
    const auto capture = [&] {
        host.moveTo(raster::pt(1200, 780));
        host.server().flush();
        return host.server().captureWindow(static_cast<ui::Window*>(pane->getOwnWindow()->getWindowRef()));
    };
    // Drags the volume's thumb `down` pixels (negative: up).
    const auto dragVolume = [&](int32_t down) {
        // Starts from the middle of the thumb where it is shown now, so a second drag picks it up
        // where the first left it. x stays the same, which makes the drag purely vertical.
        URect thumb;
        volume->getThumbRect(thumb, volume->getShownPosition());
        const int32_t x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
        host.drag(onDesktop(*volume, x, y), onDesktop(*volume, x, y + down), 8, 200).hold(100);
    };
    // A step that returns false is tried again, one that returns true hands over to the next.
    // Input sent by one step is waited for at the start of a following one, before its effect is
    // read.
    runSteps(*application,
             {[&] { return clickMenuItem(host, {"Devices", "ZOV Outputs"}); },
              [&] {
                  pane = settledOutputsWindow();
                  if (pane == nullptr)
                      return false;
                  mixer = ZOVMixerDevice::get();
                  outputs = AHostBusses::get() != nullptr ? AHostBusses::get()->getOutputCount() : 0;
                  pairs = pane->getStripCount();
                  // Collects the bus numbers pair by pair, left side first, so side s of pair i
                  // should show bus 2 * i + s: the second side of the second pair is bus 3.
                  for (int32_t i = 0; i < pairs; ++i)
                      for (int32_t side = 0; side < 2; ++side)
                          if (ZOVMultiOutputStrip* strip = pane->getStrip(i)->getBusStrip(side)) {
                              ++busStrips;
                              busesShown.push_back(strip->getBus());
                          }
                  bus = pairs > 0 ? pane->getStrip(0)->getBusStrip(0) : nullptr;
                  // Goes on without the controls instead of waiting for them. `clip` then stays
                  // null, the later steps pass through without acting, and the checks at the end
                  // tell what was missing.
                  if (bus == nullptr || mixer == nullptr)
                      return true;
                  meter = firstIn<UBitmapScale>(*bus, "UBitmapScale");
                  volume = firstIn<USlider>(*bus, "USlider");
                  readout = firstIn<UTextDisplay>(*bus, "UTextDisplay");
                  clip = firstIn<UCheckBoxBase>(*bus, "UCheckBoxBase");
                  readoutBefore = shownText(readout);
                  const auto tagged = [&](int32_t tag) { return mixer->queryParameterKind5(tag); };
                  // Compares pointers, not numbers: a control has to hold the mixer's own
                  // parameter object, as an equal value in another object would not follow the
                  // tone.
                  if (meter && volume && readout && clip)
                      bound = {meter->getValue() == tagged(ZOVMixerDevice::kTagMeter0),
                               meter->getPeakValue() == tagged(ZOVMixerDevice::kTagMeterMax0),
                               volume->getValue() == tagged(ZOVMixerDevice::kTagOutputVolume0),
                               readout->getValue() == tagged(ZOVMixerDevice::kTagPeak0),
                               clip->getValue() == tagged(ZOVMixerDevice::kTagClip0)};
                  // Space starts playback, and comes after readoutBefore was taken, so that text
                  // shows the state before any sound.
                  if (meter && volume && readout && clip)
                      host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return !clip || gTransport().getPlayState() == TGTransport::kRunning; }),
              stepUntil([&] {
                  if (!clip)
                      return true;
                  const double at = gTransport().getPositionSeconds();
                  // The tone starts at 1.0 s. Readings from 0.95 to 1.1 s count for neither side,
                  // so a meter that moves slightly early or late does not upset the result.
                  if (at < 0.95)
                      beforeTone = std::max(beforeTone, level());
                  else if (at > 1.1)
                      whileTone = std::max(whileTone, level());
                  // Taken once, at the first risen level after the tone's start. Picture, text and
                  // peak come from the same step, since the text is later compared with that peak.
                  if (at > 1.1 && level() > 0 && !playing) {
                      playing = capture();
                      readoutWhileTone = shownText(readout);
                      peakWhileTone = peakValue();
                  }
                  return at >= 1.4;
              }),
              [&] {
                  if (clip)
                      host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return !clip || gTransport().getPlayState() < TGTransport::kStarting; }),
              [&] {
                  if (!clip)
                      return true;
                  // Read before the volume is touched, so it tells whether the lamp lit during
                  // playback at unity.
                  clipAtUnity = clipValue();
                  // A third of the travel down, then saved as a user saves; the export reads the file.
                  dragVolume(volume->getHeight() / 3);
                  return true;
              },
              [&] {
                  // The drag's input has to be handled first, or the volume read here and the
                  // project saved below could still be the old ones.
                  if (host.backend().pendingInput() != 0)
                      return false;
                  if (!clip)
                      return true;
                  volumeDown = volume->getValue()->getValue();
                  linked = mixer->queryParameterKind5(ZOVMixerDevice::kTagBusLink0)->getValue();
                  rightVolume = mixer->queryParameterKind5(ZOVMixerDevice::kTagOutputVolume0 + 1)->getValue();
                  host.key(keyOf('s'), ui::kCommand);
                  return true;
              },
              [&] {
                  // Waits until the save command has been handled; moving the volume sooner could
                  // put the higher setting into the file that is exported later.
                  if (host.backend().pendingInput() != 0)
                      return false;
                  // Past the top: the volume's most (+6 dB), and the tone plays on.
                  if (clip)
                      dragVolume(-volume->getHeight());
                  return true;
              },
              [&] {
                  if (host.backend().pendingInput() != 0)
                      return false;
                  if (!clip)
                      return true;
                  volumeTop = volume->getValue()->getValue();
                  volumeMost = volume->getValue()->getMax();
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return !clip || gTransport().getPlayState() == TGTransport::kRunning; }),
              stepUntil([&] {
                  if (!clip)
                      return true;
                  // The empty optional makes this happen once. If the lamp never lights,
                  // clipOverloaded stays -1 and the wait ends at 2.5 s.
                  if (clipValue() == 1 && !overloaded) {
                      overloaded = capture();
                      clipOverloaded = 1;
                      peakOverloaded = peakValue();
                  }
                  return overloaded.has_value() || gTransport().getPositionSeconds() >= 2.5;
              }),
              [&] {
                  if (clip)
                      host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return !clip || gTransport().getPlayState() < TGTransport::kStarting; }),
              [&] {
                  // Clicked after the transport has stopped, so the tone cannot light the lamp or
                  // raise the peak again before they are read.
                  if (clip)
                      host.click(onDesktop(*clip, clip->getWidth() / 2, clip->getHeight() / 2)).hold(200);
                  return true;
              },
              [&] {
                  if (host.backend().pendingInput() != 0)
                      return false;
                  clipAfterClick = clipValue();
                  readoutAfterClick = shownText(readout);
                  return true;
              }});
    // From here on the view pointers are only compared with null, not followed; everything else
    // the checks need was stored during the steps.
    application->release();

    // A strip for each pair of the driver's outputs (up to four), a bus strip for each bus.
    EXPECT_EQ(pairs, std::min(outputs / 2, ZOVOutputWindow::kMostStrips));
    EXPECT_EQ(busStrips, 2 * pairs);
    for (size_t i = 0; i < busesShown.size(); ++i)
        EXPECT_EQ(busesShown[i], int32_t(i)) << "bus strip " << i;
    ASSERT_NE(bus, nullptr) << "the first pair shows no strip of its first bus";
    ASSERT_NE(meter, nullptr) << "the bus strip shows no meter";
    ASSERT_NE(volume, nullptr) << "the bus strip shows no volume";
    ASSERT_NE(readout, nullptr) << "the bus strip shows no peak readout";
    ASSERT_NE(clip, nullptr) << "the bus strip shows no clip lamp";
    EXPECT_EQ(bound, (std::vector<bool>{true, true, true, true, true}))
        << "meter, its maximum, volume, readout and clip: each shows the first bus's own value";

    // The meter and the readout follow the tone.
    EXPECT_EQ(readoutBefore, kMinusInfinityText) << "nothing played yet";
    EXPECT_EQ(beforeTone, 0) << "the meter stood up before the tone";
    EXPECT_GT(whileTone, 0) << "the meter stayed down while the tone sounded";
    // Also guards the logarithm below, which has no finite result for 0.
    ASSERT_GT(peakWhileTone, 0.0) << "the readout showed " << readoutWhileTone;
    char expected[32];
    // The expected text is the peak in decibels with one decimal: 0.5 gives "-6.0".
    std::snprintf(expected, sizeof expected, "%.1f", 20.0 * std::log10(peakWhileTone));
    EXPECT_EQ(readoutWhileTone, expected);
    EXPECT_EQ(clipAtUnity, 0) << "the clip lamp lit below full scale";
    ASSERT_TRUE(playing.has_value());
    expectGolden(*playing, LUMETRA_APP_TEST_DATA, "outputs-window-playing");

    // The drag down lowers the left side of the project's mixdown by the fader's gain; the pair
    // is not linked, so the right side keeps its level.
    ASSERT_GT(volumeDown, 0) << "the drag closed the volume";
    EXPECT_LT(volumeDown, ZOVMixerDevice::kUnity) << "the drag left the volume at unity";
    EXPECT_EQ(linked, 0);
    EXPECT_EQ(rightVolume, ZOVMixerDevice::kUnity);
    const std::vector<double> after = mixdownPeaks("after");
    ASSERT_EQ(after.size(), 2u);
    // The left side should drop by the fader's gain and the right stay as it was. With a peak of
    // 0.9 and a gain of 0.5 the left is expected at 0.45, give or take 0.0054 for the 0.1 dB and
    // 0.00006 for rounding.
    const double gains[2] = {faderToGain(volumeDown), 1.0};
    for (size_t side = 0; side < 2; ++side)
        // Within a 16-bit step or two of rounding, and a tenth of a decibel of the fader's law.
        EXPECT_NEAR(after[side], before[side] * gains[side], before[side] * gains[side] * 0.012 + 2.0 / 32768.0)
            << "side " << side << ", volume at " << volumeDown;

    // At the top the output overloads: the lamp lights, and a click on it clears it.
    EXPECT_EQ(volumeTop, volumeMost) << "the drag up left the volume short of its top";
    EXPECT_EQ(clipOverloaded, 1) << "the clip lamp stayed dark with the output past full scale";
    EXPECT_GE(peakOverloaded, 1.0);
    ASSERT_TRUE(overloaded.has_value());
    expectGolden(*overloaded, LUMETRA_APP_TEST_DATA, "outputs-window-clipped");
    // 0 means that the lamp is there and out; a missing lamp would have read as -1.
    EXPECT_EQ(clipAfterClick, 0) << "the click left the clip lamp lit";
    EXPECT_EQ(readoutAfterClick, kMinusInfinityText) << "the click left the peak";
}

}} // namespace
} // namespace lumetra::testing
