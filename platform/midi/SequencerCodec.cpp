/*
 * Wraps alsa-lib's codec in two owners, one for each direction. The encoder feeds a byte stream
 * through and hands each finished event to a callback, keeping an unfinished message inside the
 * codec for the next call. The decoder turns one event into bytes. If the codec can't be made, the
 * pointer stays null and each call checks for that.
 */
#include "platform/midi/SequencerCodec.h"

#include <alsa/asoundlib.h>
#include <cerrno>

namespace lumetra::midi {

SequencerEncoder::SequencerEncoder()
{
    if (snd_midi_event_new(kSysexEventSize, &codec_) < 0)
        codec_ = nullptr;
}

SequencerEncoder::~SequencerEncoder()
{
    if (codec_)
        snd_midi_event_free(codec_);
}

void SequencerEncoder::reset()
{
    if (codec_)
        snd_midi_event_reset_encode(codec_);
}

int SequencerEncoder::encode(const uint8_t* bytes, size_t count, EmitProc emit, void* context)
{
    if (!codec_)
        return -EINVAL;
    while (count > 0) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Takes bytes up to the end of one event at most, so the loop runs again for the rest.
        const long used = snd_midi_event_encode(codec_, bytes, long(count), &event);
        if (used <= 0) {
            // A byte the codec refuses: drop it and the message it was part of.
            snd_midi_event_reset_encode(codec_);
            ++bytes;
            --count;
            continue;
        }
        bytes += used;
        count -= size_t(used);
        // No event yet means the bytes were taken but the message is incomplete. With 90 3C in one
        // call and 40 in the next, the note-on is emitted in the second.
        if (event.type != SND_SEQ_EVENT_NONE) {
            const int result = emit(event, context);
            // The remaining bytes are not encoded, and the event just refused is already out of
            // the codec.
            if (result < 0)
                return result;
        }
    }
    return 0;
}

SequencerDecoder::SequencerDecoder()
{
    // The decoder writes into the caller's buffer; its own stays small.
    if (snd_midi_event_new(16, &codec_) < 0) {
        codec_ = nullptr;
        return;
    }
    snd_midi_event_no_status(codec_, 1);
}

SequencerDecoder::~SequencerDecoder()
{
    if (codec_)
        snd_midi_event_free(codec_);
}

long SequencerDecoder::decode(const snd_seq_event_t& event, uint8_t* out, size_t capacity)
{
    if (!codec_)
        return 0;
    const long count =
        snd_midi_event_decode(codec_, out, long(capacity), &event);
    // Only lack of room is told apart; other codec errors count as no MIDI message.
    if (count == -ENOMEM)
        return -1;
    return count > 0 ? count : 0;
}

} // namespace lumetra::midi
