#pragma once
// "Crossfade": crossfades between the selected audio events of each track.
// Overlapping events are crossfaded over their overlap, nearly touching ones
// are first stretched toward each other, an event inside another splits it and
// is crossfaded in at both ends; when only existing crossfades are selected,
// the crossfade editor opens on the first.

#include <cstdint>
#include <vector>

namespace lumetra {

class GAction;
class MAudioEvent;
class MContext;
class MEditContextHolder;

// One pair: the first event's end is crossfaded into the second event's start.
struct CrossfadePair {
    MContext* context = nullptr;
    MAudioEvent* first = nullptr;
    MAudioEvent* second = nullptr;
    bool operator==(const CrossfadePair& other) const
    {
        return context == other.context && first == other.first && second == other.second;
    }
};

struct CrossfadePairs {
    std::vector<CrossfadePair> overlap;  // overlapping by at least the minimum
    std::vector<CrossfadePair> adjacent; // less than 0.1 s apart, with room to overlap
    std::vector<CrossfadePair> existing; // crossfades the selection already has
    int32_t failures = 0;                // events that found no pair
    bool isEmpty() const { return overlap.empty() && adjacent.empty() && existing.empty(); }
};

// The events that start less than this far after the previous one ends are
// adjacent.
constexpr double kCrossfadeAdjacency = 0.1;

// Sorts the selected events of one track (in their order) into the lists.
void classifyCrossfadePairs(MContext* context, const std::vector<MAudioEvent*>& group, CrossfadePairs& lists);

// The Audio menu's "Crossfade": one undoable "Crossfade" action, or the
// crossfade editor on the first existing crossfade. False when nothing could be
// crossfaded or the user declined.
bool crossfade(MEditContextHolder& editor, GAction& action, bool checkOnly);

} // namespace lumetra
