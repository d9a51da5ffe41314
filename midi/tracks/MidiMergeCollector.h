#pragma once
// The merge of effect output: the MIDI between the locators played offline through the
// tracks' channels and effects, and what leaves them collected in time order and turned
// into the events of a new part. While it runs the collector is the program's merge
// target, which the effect chains and the drum maps consult.
//
// The run executes on the main thread and drives the MIDI player itself, a step of 1.0 at
// a time, while the transport is held in state 1; every state it changes is put back.

#include "midi/effects/PMidiMergeTarget.h"
#include "model/playback/PEvent.h"
#include "transport/TTime.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace lumetra {

class MDataNode;
class MMidiTrack;
class PMidiEvent;

class MidiMergeCollector : public PEventQueue, public PMidiMergeTarget {
    LUMETRA_DECLARE_CLASS(MidiMergeCollector, PEventQueue)
public:
    // A run longer than this shows its progress.
    static constexpr double kProgressThreshold = 10.0;
    static constexpr double kStep = 1.0;

    MidiMergeCollector();
    MidiMergeCollector(bool includeInserts, bool includeSends);
    ~MidiMergeCollector() override;
    CmObject* clone() const override { return nullptr; }

    // Plays the locators' range into the destination node in the destination's domain;
    // what the excluded track's channel and sends put out is not merged (none: every
    // track's is). False when the locators are reversed or no MIDI player exists.
    bool run(MDataNode* destination, const TTimeDomain& domain, MMidiTrack* excludedTrack = nullptr);
    // The same over [left, right) in seconds, the range the caller chose.
    bool run(MDataNode* destination, const TTimeDomain& domain, double left, double right,
             MMidiTrack* excludedTrack = nullptr);
    // Retains the event; one of no time (negative) lands at the left locator.
    void collect(PEvent* event) override;
    // Every collected event that carries a MIDI message becomes an event of the
    // destination; the others are dropped.
    void convertCollected();

    bool isMerging() const override { return merging_; }
    bool includesInserts() const override { return includeInserts_; }
    bool includesSends() const override { return includeSends_; }
    bool excludes(const PMidiEffectHost* host) const override;
    MMidiTrack* getExcludedTrack() const { return excludedTrack_; }
    double getLeft() const { return left_; }
    double getRight() const { return right_; }
    double getStepPosition() const { return stepPosition_; }
    // The player times the run stepped to, in order (tests).
    const std::vector<double>& getSteps() const { return steps_; }
    void setDestination(MDataNode* destination) { destination_ = destination; }
    void setDomain(const TTimeDomain& domain) { domain_ = domain; }
    void setLeft(double left) { left_ = left; }

private:
    MDataNode* destination_ = nullptr; // not counted
    double stepPosition_ = 0.0;
    bool includeSends_ = false;
    bool includeInserts_ = false;
    double left_ = 0.0;
    double right_ = std::numeric_limits<double>::infinity(); // no end before a run
    MMidiTrack* excludedTrack_ = nullptr;                    // not counted; for the run
    TTimeDomain domain_;
    bool merging_ = false;
    // The player's note length correction, in seconds.
    double lengthCorrection_ = 0.0;
    std::vector<double> steps_;
};

void registerMidiMergeCollectorClasses();

} // namespace lumetra
