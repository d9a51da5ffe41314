/*
 * Does the bookkeeping that audio commands share around a change of a clip, and makes the audio
 * that undo works from. notifyClipChanged closes a change in one pass, steered by the command's
 * state. The remaining functions work on the clip directly and keep no state; without a clip they
 * do nothing or return null.
 */
#include "audio/editing/AudioCommandSupport.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"

namespace lumetra::audiocommand {

void setBusy(PAudioClip* clip, bool busy)
{
    if (clip)
        clip->setMediaFlags(PAudioClip::kAccessorOpen, busy);
}

void notifyClipChanged(PAudioCommand& command)
{
    PAudioClip* clip = command.getClip();
    if (!clip)
        return;
    setBusy(clip, false);
    const double start = command.getStart();
    const double before = start + command.getFrames();
    const double after = before + command.getInsertedFrames();
    // The state is still the one from before this run, so new or undone means the command is being
    // applied. With start 100, 50 frames and 20 inserted, applying reports a range up to 150, or
    // 170 in place; undoing reports the opposite end.
    if (command.getState() == MCommand::kNew || command.getState() == MCommand::kUndone) {
        clip->extendChangedRange(start, command.isInPlace() ? after : before, true);
        clip->addEditEntry(new PAudioEditData(&command));
    } else {
        clip->extendChangedRange(start, command.isInPlace() ? before : after, true);
        clip->removeEditEntry(&command);
    }
    clip->setChangeFlags(PAudioClip::kClearedHistory | PAudioClip::kChangedAudioRange);
    clip->updateEditPositions();
    if (AudioCluster* audio = clip->getAudio())
        audio->releaseUnused();
    if (command.getInsertedFrames() != 0)
        clip->setChangeFlags(PAudioClip::kChangedAudioLength);
    // Comes last, so that whoever reacts finds the flags, the range and the edit entries already
    // up to date.
    clip->changed(1);
}

AudioCluster* copyForHistory(PAudioClip* clip, int64_t start, int64_t count)
{
    AudioCluster* audio = clip ? clip->getAudio() : nullptr;
    AudioCluster* copy = audio && count > 0 ? audio->copyRange(start, count) : nullptr;
    if (copy)
        copy->markHistoryCopy();
    return copy;
}

AudioCluster* unprocessedFrom(PAudioClip* clip, int64_t skip)
{
    AudioFile* first = clip ? clip->getFirstAudioFile() : nullptr;
    if (!first)
        return nullptr;
    auto* cluster = new AudioCluster(static_cast<AudioStream*>(first));
    if (skip > 0)
        cluster->removeRange(0, skip);
    return cluster;
}

void changedInPlace(PAudioClip* clip, int64_t start, int64_t count)
{
    if (clip)
        clip->audioChanged(start, count);
}

void lengthChanged(PAudioClip* clip, int64_t start, int64_t count)
{
    if (clip)
        clip->audioLengthChanged(start, count);
}

} // namespace lumetra::audiocommand
