#pragma once
// Tempo and signature events put into a project's master tracks through their write
// accessors, as the tempo and signature commands do.

#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"

namespace lumetra::test {

// A tempo event (position, BPM, type) into the tempo track; times are recalculated when
// the accessor goes.
inline bool addTempo(MTempoTrackEvent* track, double position, float bpm, int32_t type = MTempoEvent::kJump)
{
    MTempoTrackAccessor writer(track->getTempoNode(), MAccessor::kWrite);
    auto* event = new MTempoEvent(position, bpm, type);
    if (writer.insert(event))
        return true;
    event->release();
    return false;
}

// A tempo track with the events of a table: {position, BPM, type}, the first at 0.
struct TempoRow {
    double position;
    float bpm;
    int32_t type;
};
inline MTempoTrackEvent* makeTempoTrack(std::initializer_list<TempoRow> rows)
{
    auto* track = new MTempoTrackEvent;
    {
        MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
        for (const TempoRow& row : rows)
            writer.insert(new MTempoEvent(row.position, row.bpm, row.type));
    }
    return track;
}

// A signature track with the events of a table: {position, numerator, denominator}.
struct SignatureRow {
    int32_t position;
    int16_t numerator;
    int16_t denominator;
};
inline MSignatureTrackEvent* makeSignatureTrack(std::initializer_list<SignatureRow> rows)
{
    auto* track = new MSignatureTrackEvent;
    {
        MSignatureTrackAccessor writer(track->getSignatureNode(), MSignatureTrackAccessor::kWriteUnlocked);
        for (const SignatureRow& row : rows)
            writer.insert(new MTimeSignatureEvent(row.position, row.numerator, row.denominator));
    }
    return track;
}

} // namespace lumetra::test
