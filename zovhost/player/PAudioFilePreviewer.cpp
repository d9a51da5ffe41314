/*
 * Turns a clip into an operator in the root graph and keeps the base class's playing state in step
 * with it. playClip() resolves the clip to its file, prepares a renderer, inserts it through slot_
 * and then starts the base previewer over the file's length in graph frames. renderer_ marks a
 * live preview: the transport calls test it, and removeRenderer() clears it.
 */
#include "zovhost/player/PAudioFilePreviewer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClass.h"
#include "zovhost/player/AFileRenderer.h"

namespace lumetra {

PAudioFilePreviewer::~PAudioFilePreviewer() { removeRenderer(); }

bool PAudioFilePreviewer::playClip(PMediaDescriptor* item, int32_t start, int32_t length, CmObject* client)
{
    // Only values of 1 or more are refused, so -1 and -1 play the whole file like 0 and 0.
    if (start >= 1 || length >= 1)
        return false;
    if (isPlaying() || renderer_)
        stop();
    auto* clip = dynamic_cast<PAudioClip*>(item);
    AudioCluster* cluster = clip ? clip->getAudio() : nullptr;
    AudioFile* file = cluster ? cluster->getSingleAudioFile() : nullptr;
    // A file without a handler that can read it (not audio, or gone) plays nothing.
    if (!file || !file->isValid())
        return false;
    auto* renderer = new AFileRenderer(file, float(getVolume()));
    if (!renderer->prepare()) {
        renderer->release();
        return false;
    }
    // Set before the insert, because removeRenderer() returns at once on a null renderer_ and
    // would leave this one unreleased if the slot refused it.
    renderer_ = renderer;
    channel_ = slot_.insert(renderer);
    if (!channel_) {
        removeRenderer();
        return false;
    }
    const double fileRate = file->getSampleRate();
    const float ratio = float(AudioGraph::instance().sampleRate() / fileRate);
    // 500 frames at 24000 Hz in a 48000 Hz graph give a ratio of 2 and a length of 1000.
    const auto frames = int32_t(float(int32_t(file->getLength())) * ratio);
    return PPreviewer::startRange(clip, 0, frames, client);
}

void PAudioFilePreviewer::removeRenderer()
{
    if (!renderer_)
        return;
    // Out of the graph first, and only then is the reference held here given up.
    slot_.remove();
    renderer_->release();
    renderer_ = nullptr;
    channel_ = nullptr;
}

bool PAudioFilePreviewer::stop()
{
    removeRenderer();
    return PPreviewer::stop();
}

bool PAudioFilePreviewer::setPaused(bool pause)
{
    if (!renderer_ || !PPreviewer::setPaused(pause))
        return false;
    renderer_->setPaused(pause);
    return true;
}

double PAudioFilePreviewer::getPosition() const
{
    return renderer_ ? double(renderer_->getPlayedPosition()) : -1.0;
}

void PAudioFilePreviewer::setPosition(double frames)
{
    if (renderer_ && renderer_->isPrepared())
        renderer_->seek(int64_t(frames));
}

bool PAudioFilePreviewer::setVolume(double volume)
{
    if (renderer_)
        renderer_->setGain(float(volume));
    return PPreviewer::setVolume(volume);
}

void registerFilePreviewerClasses()
{
    registerFileRendererClasses();
    registerClass<PAudioFilePreviewer>(PPreviewer::classRecord(), &createDefaultInstance<PAudioFilePreviewer>);
}

} // namespace lumetra
