/*
 * Renders a crossfade by reading the audio of both events block by block, weighting each side with
 * its curve and adding them into one output stream. A job is built either from a crossfade, where
 * it retains the objects it works on and delivers the result to that crossfade, or from plain
 * curves and sources for a preview on the caller's thread. Both ways meet in execute, which hands
 * the outcome of render to finish. Positions and curve lookups count in frames.
 */
#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFadeTarget.h"
#include "audio/fades/MFadeUpdater.h"
#include "audio/fades/MInterpolator.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FAutoRelease.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {

float MCrossFadeUpdater::gainRatioOf(float leftVolume, float rightVolume)
{
    // A silent left event leaves nothing of the crossfade to hear: no ratio, no inf or NaN.
    if (!(leftVolume != 0.0f) || !std::isfinite(leftVolume))
        return 0.0f;
    // The right side is scaled relative to the left: volumes of 0.5 and 1.0 give 2.0. A left
    // volume so small that the division overflows to infinity gives 0, as silence does.
    const float ratio = rightVolume / leftVolume;
    return std::isfinite(ratio) ? ratio : 0.0f;
}

MCrossFadeUpdater::MCrossFadeUpdater(MCrossFade& crossfade, const MContext& context, MFadeTarget& leftEvent)
    : MFadeRenderJob(false)
{
    MFadeTarget* right = crossfade.getPartner();
    MEvent* leftEventObject = leftEvent.getFadeEvent();
    MEvent* rightEventObject = right ? right->getFadeEvent() : nullptr;
    PAudioClip* leftClip = leftEvent.getClip();
    PAudioClip* rightClip = right ? right->getClip() : nullptr;
    MDataNode* parent = leftEvent.getParentNode();
    MRoot* root = context.getRoot();
    // Returns before any reference is taken, so a crossfade without a curve, clip, parent or root
    // yields a job with nothing to release.
    if (!crossfade.getLeftCurve() || !crossfade.getRightCurve() || !rightEventObject || !leftEventObject ||
        !leftClip || !rightClip || !parent || !root)
        return;

    // Global times are seconds; the frames are samples at the project's rate.
    const TTimeDomain seconds;
    const TTimeDomain samples(kDomainSamples, root->getSampleRate());
    auto toSamples = [&](double value) { return seconds.convertValue(value, samples); };
    const double length = toSamples(crossfade.getLength(context));
    int64_t frames = 0, leftStart = 0;
    // The form of the first test also turns away NaN. Adding 1.5 where the start adds 0.5 makes
    // the render one frame longer than plain rounding would.
    if (!(length > 0.0) || !wholeFrames(length + 1.5, frames) ||
        !wholeFrames(toSamples(crossfade.getLeftStart(context)) + 0.5, leftStart))
        return;
    // The right start is derived from the left one so that both sides read the same project
    // sample. With content starting at 1000 and 4000 and a left start of 5000, the overlap begins
    // at sample 6000, which is frame 2000 of the right content.
    const double a = roundToNearest(toSamples(context.eventContentStartToGlobal(leftEventObject)));
    const double b = roundToNearest(toSamples(context.eventContentStartToGlobal(rightEventObject)));
    int64_t rightStart = 0;
    if (!wholeFrames(a + double(leftStart) - b, rightStart))
        return;

    // From here the job counts everything it uses, so the events, clips and crossfade outlive the
    // render even if the project lets go of them.
    crossfade_ = &crossfade;
    crossfade.retain();
    leftTarget_ = &leftEvent;
    rightTarget_ = right;
    (leftEvent_ = leftEventObject)->retain();
    (rightEvent_ = rightEventObject)->retain();
    (leftClip_ = leftClip)->retain();
    (rightClip_ = rightClip)->retain();
    (parent_ = parent)->retain();
    leftSource_ = leftClip->getAudio();
    rightSource_ = rightClip->getAudio();
    frames_ = frames;
    leftStart_ = leftStart;
    rightStart_ = rightStart;
    gainRatio_ = gainRatioOf(leftEvent.getVolume(), right->getVolume());
    // The job works on its own clones, stretched over the frame count, so edits to the crossfade's
    // curves do not reach a running render.
    leftCurve_ = stretchedClone(*crossfade.getLeftCurve(), frames);
    rightCurve_ = stretchedClone(*crossfade.getRightCurve(), frames);
    openReaders(leftSource_, rightSource_);
}

MCrossFadeUpdater::MCrossFadeUpdater(MInterpolator* leftCurve, AudioStream* leftSource, int64_t leftStart,
                                     MInterpolator* rightCurve, AudioStream* rightSource, int64_t rightStart,
                                     int64_t frames)
    : MFadeRenderJob(true)
{
    // Takes over the caller's reference to each curve; the destructor releases them even when the
    // job turns out not to be valid.
    leftCurve_ = leftCurve;
    rightCurve_ = rightCurve;
    leftSource_ = leftSource;
    rightSource_ = rightSource;
    leftStart_ = leftStart;
    rightStart_ = rightStart;
    // A negative count becomes 0, which isValid refuses, so no readers are opened.
    frames_ = std::max<int64_t>(frames, 0);
    if (isValid())
        openReaders(leftSource_, rightSource_);
}

MCrossFadeUpdater::~MCrossFadeUpdater()
{
    // The sources are missing from this list because the job takes no references of its own to
    // them here. A preview leaves everything but its curves null.
    for (CmObject* held :
         {static_cast<CmObject*>(leftCurve_), static_cast<CmObject*>(rightCurve_), static_cast<CmObject*>(leftEvent_),
          static_cast<CmObject*>(rightEvent_), static_cast<CmObject*>(leftClip_), static_cast<CmObject*>(rightClip_),
          static_cast<CmObject*>(parent_), static_cast<CmObject*>(crossfade_)})
        if (held)
            held->release();
}

bool MCrossFadeUpdater::isValid() const
{
    return leftCurve_ && rightCurve_ && leftSource_ && rightSource_ && frames_ > 0;
}

bool MCrossFadeUpdater::createFile()
{
    // Having nothing to render is no failure, so this reports success without creating a file.
    if (frames_ <= 0 || !leftSource_)
        return true;
    // A preview has no clip to name its project, so the active one is used.
    MRoot* root = leftClip_ ? leftClip_->getRoot() : MProject::instance().getActiveRoot();
    return createOutputFile("CFade", *leftSource_, root, true);
}

void MCrossFadeUpdater::execute(uintptr_t argument) { finish(render(argument)); }

bool MCrossFadeUpdater::render(uintptr_t argument)
{
    if (isCancelled() || (!output_ && !isValid()) || !ensureOutput(argument, leftSource_))
        return false;
    AudioAccessor* left = getReader(0);
    AudioAccessor* right = getReader(1);
    FReleasedPtr<AudioAccessor> writer(floatAccessor(output_, AudioAccessor::kWrite | AudioAccessor::kAdopt));
    if (!left || !right || !writer)
        return false;
    // The file is spliced into the left event, so the mix has the left's channels and
    // rate; the right reader converts to them.
    const int32_t channels = left->getNumChannels();
    if (channels < 1 || writer->getNumChannels() != channels)
        return false;
    right->setNumChannels(channels);
    right->setSampleRate(left->getSampleRate());
    if (left->setPosition(leftStart_) < 0 || right->setPosition(rightStart_) < 0)
        return false;
    // Each buffer holds one block of interleaved samples, so a request for n frames must not
    // exceed kBlockFrames.
    const size_t samples = size_t(channels) * size_t(kBlockFrames);
    std::vector<float> mix(samples);
    std::vector<float> other(samples);
    return renderBlocks(writer, [&](int64_t n, int64_t index) -> Block {
        // A failed left read sets the right result to -1 without reading, and the test below
        // covers both.
        const int64_t gotLeft = left->readFrames(n, mix.data());
        const int64_t gotRight = gotLeft < 0 ? -1 : right->readFrames(n, other.data());
        if (gotLeft < 0 || gotRight < 0 || isCancelled())
            return {};
        // Past the end of either source is silence, never what the last block left.
        std::fill(mix.begin() + gotLeft * channels, mix.begin() + n * channels, 0.0f);
        // With two channels, n of 1024 and 1000 frames read, the samples from 2000 to 2047 are
        // cleared.
        std::fill(other.begin() + gotRight * channels, other.begin() + n * channels, 0.0f);
        float* out = mix.data();
        const float* in = other.data();
        for (int64_t frame = 0; frame < n; ++frame) {
            if (isCancelled())
                return {};
            // The curves are looked up at the position in the whole crossfade, not in the block,
            // so the gains run on smoothly from block to block. With curve values 0.25 and 0.75
            // and a ratio of 2, the gains are 0.25 and 1.5, and samples 0.4 and 0.2 mix to 0.1 +
            // 0.3 = 0.4.
            const auto gainLeft = float(leftCurve_->getValue(double(index + frame)));
            const float gainRight = float(rightCurve_->getValue(double(index + frame))) * gainRatio_;
            for (int32_t c = 0; c < channels; ++c, ++out, ++in)
                *out = gainLeft * *out + gainRight * *in;
        }
        return {n, mix.data()};
    });
}

void MCrossFadeUpdater::applyResult()
{
    noteFadeChange(*leftTarget_, rightTarget_, true);
    handOverFile();
    // Comes last, so the crossfade reports a pending render until its file has been handed over.
    removeFromOwner();
}

MRoot* MCrossFadeUpdater::getProjectRoot() const { return rootOf(leftEvent_, leftClip_); }

void MCrossFadeUpdater::removeFromOwner()
{
    // A preview has no crossfade and sits in no pending list, so there is nothing to remove.
    if (crossfade_ && !isSynchronous())
        crossfade_->removeUpdater(this);
}

void MCrossFadeUpdater::setOwnerFile(AudioStream* stream)
{
    if (crossfade_)
        crossfade_->setFile(stream);
}

MFadeJob* makeCrossFadeUpdater(MCrossFade& crossfade, const MContext& context, MFadeTarget& leftEvent)
{
    // Returns a job even when the constructor gave up early; such a job has no inputs.
    return new MCrossFadeUpdater(crossfade, context, leftEvent);
}

AudioStream* MCrossFade::render(const MInterpolator* leftCurve, AudioStream* leftSource, int64_t leftStart,
                                const MInterpolator* rightCurve, AudioStream* rightSource, int64_t rightStart,
                                int64_t frames, bool toMemory, float gainRatio)
{
    // One curve alone is refused, as the default for the other side need not match it.
    if ((leftCurve == nullptr) != (rightCurve == nullptr) || frames <= 0)
        return nullptr;
    MInterpolator* left = nullptr;
    MInterpolator* right = nullptr;
    // The ranges are changed below and the job releases the curves it is given, so the caller's
    // curves are cloned. getDefaultCurves already returns new ones.
    if (leftCurve) {
        left = static_cast<MInterpolator*>(leftCurve->clone());
        right = static_cast<MInterpolator*>(rightCurve->clone());
    } else {
        getDefaultCurves(left, right);
    }
    for (MInterpolator* curve : {left, right}) {
        // The render looks curves up by frame number, so x has to span 0 to frames. pointsChanged
        // follows once both ranges are set.
        curve->setXRange(0.0, double(frames));
        curve->setYRange(0.0, 1.0);
        curve->pointsChanged();
    }
    MCrossFadeUpdater job(left, leftSource, leftStart, right, rightSource, rightStart, frames);
    if (!job.isValid())
        return nullptr;
    // Has to be set before execute, since the mix reads the ratio for each frame.
    job.setGainRatio(gainRatio);
    job.execute(toMemory ? 1 : 0);
    AudioStream* output = job.getOutput();
    if (!output || job.hasFlag(MFadeJob::kCancelled))
        return nullptr;
    // The job is a local object and gives up its hold on the output when it goes, so the caller's
    // reference is taken first.
    output->retain();
    if (AudioFile* file = output->asAudioFile())
        file->markForDeletion();
    return output;
}

} // namespace lumetra
