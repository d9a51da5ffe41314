#pragma once
// Auto layout of page mode: the score's staves are built and stacked by what they hold, and
// the distances they end up at are written back into the layout's staff markers and systems;
// every line's bars are justified and a page ends where the next line no longer fits. The
// progress goes through the score's window hooks, and the window's Cancel (the score's
// layoutAbort) stops it after the page being laid out.

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumetra {

class Score;

struct AutoLayoutRequest {
    // 0 from the current staff (only its line when that staff is selected), 1 from the
    // current staff, 2 the same keeping the bars per line, 4 from the shown start, 5 like 2.
    int16_t operation = 1;
    // No line starting at or after this tick is placed.
    int32_t limitTick = INT32_MAX;
    bool invalidate = false;
    // The option key: one page only.
    bool onePage = false;
    // The command key: operation 0 runs as 2.
    bool commandKey = false;
};

// The modifier keys held as a run starts, as the window reads them.
struct AutoLayoutKeys {
    bool onePage = false;    // the option key
    bool commandKey = false; // the command key
};

// The pages the score's lines are on (at least 1).
int32_t pageCount(const Score& score);
// Page mode only: makes the page (0 on) current and shows it, its staves built again from its
// first line; the lines after it are hidden. False, nothing changed, for the page already
// current or one past the last.
// The codes of the score errors its build or layout raised go into `codes` when given (the
// page shows what was made either way).
bool showPage(Score& score, int32_t page, std::vector<int16_t>* codes = nullptr);
// Shows the current page again when the pages moved under it (the last page when it is past
// the last now); true when it did. Errors as showPage.
bool pageChanged(Score& score, std::vector<int16_t>* codes = nullptr);

// The widest staff name (its mode-0 bounds) of the score's staves; 0 without names.
int32_t staffNameWidth(Score& score);

// Page mode only (false otherwise, nothing changed). False as well when the window's Cancel
// stopped it; the abort is cleared, so the next run goes normally.
bool autoLayout(Score& score, const AutoLayoutRequest& request);
// The whole score from its first page: four bars per line, no staff hidden, the first
// visible staff current.
bool autoLayoutPage(Score& score);
// Lines of `bars` bars (1 to 20) spread over the line, then laid out into pages from the
// start (only the first page with the option key); the same bars become the default of new
// lines.
bool autoLayoutLines(Score& score, int16_t bars, AutoLayoutKeys keys = {});
// Asks the window for the bars of a line (the "Auto Layout" dialog) and lays them out so;
// false when cancelled or outside page mode. The keys are read once the dialog has closed,
// as the run starts.
bool autoLayoutFromDialog(Score& score, const std::function<AutoLayoutKeys()>& readKeys = {});

} // namespace lumetra
