// The sample editor's preview heard on the program's audio device: the demo's sine opened in
// the sample editor by a double-click, a range dragged over, and Play Selection Range by its
// key (Alt+Space).
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/SampleEditorScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "engine/bus/BusEngine.h"
#include "model/PPreviewer.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SampleEditorPreview : public AppTest {
protected:
    SampleEditorPreview()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
    }
    // Moves the device's frames and the program's clock on together until the condition holds.
    AppStep stepUntil(std::function<bool()> condition)
    {
        return [this, condition] {
            EXPECT_TRUE(clock.follow()) << "the audio device runs no engine";
            if (condition())
                return true;
            host.hold(int(TGTransport::kStep * 1000));
            return false;
        };
    }

    std::string project;
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// The clip's first channel, `count` frames from `start`, full scale 1; empty when it cannot
// be read.
std::vector<float> clipFrames(PAudioClip* clip, int64_t start, int64_t count)
{
    AudioStream* stream = clip ? clip->getAudioStream() : nullptr;
    if (!stream)
        return {};
    const int32_t channels = stream->getNumChannels(), bits = stream->getBitsPerSample();
    const int32_t width = bits / 8, type = stream->getSampleType();
    if (channels < 1 || (type == kSampleFloat ? bits != 32 : (type != kSampleSigned || width < 2 || width > 4)))
        return {};
    std::vector<uint8_t> bytes(size_t(count * channels * width));
    stream->lock();
    const bool read = stream->setPosition(start) == start && stream->readFrames(count, bytes.data()) == count;
    stream->unlock();
    if (!read)
        return {};
    const bool big = stream->isBigEndian() != 0;
    std::vector<float> frames;
    for (int64_t f = 0; f < count; ++f) {
        const uint8_t* at = bytes.data() + f * channels * width;
        uint32_t word = 0;
        for (int32_t i = 0; i < width; ++i)
            word |= uint32_t(at[big ? i : width - 1 - i]) << (8 * (width - 1 - i));
        if (type == kSampleFloat) {
            float v = 0;
            std::memcpy(&v, &word, 4);
            frames.push_back(v);
        } else {
            const int32_t value = int32_t(word << (32 - bits)) >> (32 - bits);
            frames.push_back(float(double(value) / double(1u << (bits - 1))));
        }
    }
    return frames;
}

// The range dragged over the sine in its sample editor sounds when Play Selection Range's key
// is pressed: the device's output holds the range's frames on both sides at the event's
// volume, from the first to the last, and nothing after them; the preview then ends.
TEST_F(SampleEditorPreview, PlaySelectionRangeSoundsTheDraggedFramesAndNothingMore)
{
    ASSERT_FALSE(project.empty());
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // The engine renders on its own thread: blocks run in a burst after a heavy pass can find
    // it behind, and its 1.5-s catch-up after that is silent. The key waits for its end.
    auto caughtUp = [] { return busEngine() && !busEngine()->catchingUp(); };
    PSampleEditController* editor = nullptr;
    int64_t selStart = 0, selCount = 0;
    uint64_t pressedAt = 0;
    bool played = false;
    std::vector<float> heard, range;
    double gain = 0.0;
    runSteps(*application,
             {stepUntil([&] { return caughtUp() && sineOnDesktop(*application).has_value(); }),
              [&] {
                  host.doubleClick(*sineOnDesktop(*application));
                  return true;
              },
              stepUntil([&] {
                  const std::vector<OpenSampleEditor> editors = openSampleEditors();
                  if (editors.empty() || !editors.front().unit->getViewer() ||
                      !editors.front().window->getInvalidArea().isEmpty())
                      return false;
                  editor = editors.front().unit;
                  return true;
              }),
              // A quarter to a half of the clip, dragged over.
              [&] {
                  PSampleViewer* viewer = editor->getViewer();
                  PAudioClip* clip = editor->getClip();
                  const int32_t from = viewer->xOfFrame(clip->getLength() / 4), to = viewer->xOfFrame(clip->getLength() / 2);
                  host.drag(desktopPointOf(viewer, from, viewer->getHeight() / 2),
                            desktopPointOf(viewer, to, viewer->getHeight() / 2), 8, 200)
                      .hold(300);
                  return true;
              },
              stepUntil([&] {
                  return host.backend().pendingInput() == 0 && editor->getViewer()->getSelectedFrames(selStart, selCount) &&
                         caughtUp();
              }),
              [&] {
                  va.enableCapture(audio.device(), true);
                  pressedAt = audio.frames();
                  host.key(ui::kKeySpace, ui::kOption);
                  return true;
              },
              // Until the preview played and ended, or 3 s of frames after the key.
              stepUntil([&] {
                  PPreviewer* previewer = editor->getPreviewer();
                  played = played || (previewer && previewer->isPlaying());
                  return (played && !previewer->isPlaying()) || audio.frames() > pressedAt + 3 * 44100;
              }),
              // Half a second more: nothing after the range.
              [&] {
                  pressedAt = audio.frames();
                  return true;
              },
              stepUntil([&] { return audio.frames() > pressedAt + 22050; }),
              [&] {
                  heard = va.captured(audio.device());
                  range = clipFrames(editor->getClip(), selStart, selCount);
                  if (MAudioEvent* event = editor->getEvent())
                      gain = event->getVolume();
                  return true;
              }});
    va.enableCapture(audio.device(), false);
    application->release();

    ASSERT_TRUE(played) << "Play Selection Range started no preview";
    ASSERT_GT(selCount, 10000) << "the drag selected " << selCount << " frames";
    ASSERT_EQ(int64_t(range.size()), selCount) << "the clip's frames could not be read";
    ASSERT_EQ(va.outputChannels(audio.device()), 2u);
    const size_t frames = heard.size() / 2;
    // The range's first frame that is not silent, and the first the device sounded.
    size_t firstLoud = 0;
    while (firstLoud < range.size() && std::abs(range[firstLoud]) < 1e-6f)
        ++firstLoud;
    size_t first = 0;
    while (first < frames && std::abs(heard[2 * first]) < 1e-6f)
        ++first;
    ASSERT_LT(first, frames) << "the preview was not heard over " << frames << " frames";
    ASSERT_GE(first, firstLoud);
    const size_t start = first - firstLoud; // where the range's first frame sounded
    ASSERT_LE(start + range.size(), frames) << "the range was cut short";
    // Exact but for the float product of the sample and the gain.
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t n = 0; n < range.size(); ++n) {
            const double off = std::abs(heard[2 * (start + n) + size_t(side)] - gain * range[n]);
            if (off > worst) {
                worst = off;
                worstAt = n;
            }
        }
        EXPECT_LT(worst, 1e-4) << "frame " << worstAt << " of the range";
        float after = 0.0f;
        for (size_t f = start + range.size(); f < frames; ++f)
            after = std::max(after, std::abs(heard[2 * f + size_t(side)]));
        EXPECT_LT(after, 1e-6f) << "the preview sounded past the range's end";
    }
}

}} // namespace
} // namespace lumetra::testing
