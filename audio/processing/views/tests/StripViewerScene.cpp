/*
 * Builds a stereo clip from a faint alternating floor and one loud decaying tone per channel, runs
 * the detection over it and makes the two threshold values that a viewer shows. The constructor
 * works in a fixed order: samples, clip, image, parameters, detection, values. Once it is done,
 * addViewer can hand the clip, the detection and both values to a new viewer. The destructor gives
 * back the scene's references.
 */
#include "audio/processing/views/tests/StripViewerScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/images/AudioImage.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/PStripAudioClipViewer.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindow.h"

#include <cmath>
#include <vector>

namespace lumetra::testing {

namespace {

// A decaying tone over [from, from + length) of one channel, quiet (0.02) elsewhere.
void burst(std::vector<float>& samples, int32_t channel, int32_t from, int32_t length, double cycle)
{
    for (int32_t f = from; f < from + length; ++f) {
        const double t = double(f - from);
        samples[size_t(f) * 2 + size_t(channel)] =
            float(0.9 * std::exp(-2.0 * t / length) * std::sin(t * 2.0 * M_PI / cycle));
    }
}

} // namespace

StripViewerScene::StripViewerScene(const std::string& folder)
{
    std::vector<float> samples(size_t(kFrames) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 2) % 2 ? 0.02f : -0.02f;
    // Frames 2000 to 6999 on the left and 12000 to 17999 on the right: the tones never overlap,
    // and both end before frame 22050.
    burst(samples, 0, 2000, 5000, 60.0);
    burst(samples, 1, 12000, 6000, 90.0);
    clip = test::floatClip(folder + "/Strip.wav", 2, 44100.0, samples);
    if (PAudioImage* image = clip->getImage(true))
        if (AudioImage* data = image->getData())
            data->ensureComplete(true);

    FDefaultPool::removeSection("Detect Silence", 0);
    work = new PEvtdetection;
    PEvtdetection::Parameters& p = work->parameters();
    // Thresholds count in thousandths here: 300 and 150 match the 0.3 and 0.15 of the values
    // below, which are set separately and have to be changed together with these.
    p.openThreshold = 300;
    p.closeThreshold = 150;
    p.linked = 0;
    p.minOpen = 20;
    p.minClose = 20;
    work->setSource(clip);
    work->setStart(0);
    work->setLength(kFrames);
    work->detect();
    open = new UFloatValue(0.0f, 1.0f);
    open->setFloatValue(0.3f);
    close = new UFloatValue(0.0f, 1.0f);
    close->setFloatValue(0.15f);
}

StripViewerScene::~StripViewerScene()
{
    open->release();
    close->release();
    work->release();
    clip->release();
    FDefaultPool::removeSection("Detect Silence", 0);
}

PStripAudioClipViewer* StripViewerScene::addViewer(UWindow* window)
{
    auto* viewer = new PStripAudioClipViewer(URect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), clip, 0, kFrames,
                                             open, close);
    viewer->follow(work);
    window->addChild(viewer);
    return viewer;
}

} // namespace lumetra::testing
