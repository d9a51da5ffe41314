/*
 * Gives each coder one retained reference to its target stream, released on replacement, on detach
 * or in the destructor.
 */
#include "audio/files/codecs/AudioCoderStreams.h"

#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

bool attachTarget(FStream*& target, FStream* stream)
{
    if (!stream)
        return false;
    // Retained before the old target is released, so attaching the current target again cannot
    // drop its last reference in between.
    stream->retain();
    if (target)
        target->release();
    target = stream;
    return true;
}

void detachTarget(FStream*& target)
{
    if (target)
        target->release();
    // Cleared so that the destructor after a detach does not release twice.
    target = nullptr;
}

} // namespace

AudioEncoder::~AudioEncoder() { detachTarget(target_); }
bool AudioEncoder::attach(FStream* stream) { return attachTarget(target_, stream); }
bool AudioEncoder::detach()
{
    detachTarget(target_);
    return true;
}

AudioDecoder::~AudioDecoder() { detachTarget(target_); }
bool AudioDecoder::attach(FStream* stream) { return attachTarget(target_, stream); }
bool AudioDecoder::detach()
{
    detachTarget(target_);
    return true;
}

void registerAudioCoderStreamClasses()
{
    registerClass<AudioEncoder>(FStream::classRecord(), nullptr);
    registerClass<AudioDecoder>(FStream::classRecord(), nullptr);
}

} // namespace lumetra
