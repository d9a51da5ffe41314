#pragma once
// MIDI bytes to sequencer events and back, through alsa-lib's MIDI event codec. An encoder
// belongs to one destination and a decoder to one source, because each keeps the state of
// a message in progress: the encoder carries a system-exclusive message across the packets
// it comes in; the decoder is set to write every status byte (no running status), since
// the driver's parser expects one in front of every message.

#include <cstddef>
#include <cstdint>

typedef struct snd_midi_event snd_midi_event_t;
typedef struct snd_seq_event snd_seq_event_t;

namespace lumetra::midi {

class SequencerEncoder {
public:
    // A system-exclusive message leaves in events of at most this many bytes.
    static constexpr size_t kSysexEventSize = 256;

    SequencerEncoder();
    ~SequencerEncoder();
    SequencerEncoder(const SequencerEncoder&) = delete;
    SequencerEncoder& operator=(const SequencerEncoder&) = delete;

    // False when alsa-lib could not make the codec.
    bool isValid() const { return codec_ != nullptr; }

    // Encodes bytes; `emit` gets every event they complete (with no address or time yet;
    // a system-exclusive event points into the encoder and is valid during the call). A
    // negative answer of `emit` stops the encoding and is answered; otherwise 0.
    using EmitProc = int (*)(snd_seq_event_t& event, void* context);
    int encode(const uint8_t* bytes, size_t count, EmitProc emit, void* context);
    // Forgets a message in progress.
    void reset();

private:
    snd_midi_event_t* codec_ = nullptr;
};

class SequencerDecoder {
public:
    SequencerDecoder();
    ~SequencerDecoder();
    SequencerDecoder(const SequencerDecoder&) = delete;
    SequencerDecoder& operator=(const SequencerDecoder&) = delete;

    bool isValid() const { return codec_ != nullptr; }

    // The MIDI bytes of one event into `out`; the count, 0 for an event that is no MIDI
    // message, or -1 when `capacity` is too small.
    long decode(const snd_seq_event_t& event, uint8_t* out, size_t capacity);

private:
    snd_midi_event_t* codec_ = nullptr;
};

} // namespace lumetra::midi
