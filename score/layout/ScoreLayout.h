#pragma once
// The score's layout engine: which bars form each line, how wide each bar is on its line,
// where each staff sits and where pages break. In page mode it works on the tree stored in
// the score's layout event (the user's systems kept from one opening to the next); in edit
// mode on a fresh tree, fitting bars to the window's line.

#include "score/layout/LayoutMarkerTree.h"

#include <cstdint>
#include <functional>

namespace lumetra {

class MDataNode;
class MEditContext;
class MLayout;
class MRoot;
class Score;
class Voice;

// Whether the last of the score's lines (a score of one line is always justified), whose bars
// need `natural` of the line's `width`, is justified: only when they fill three quarters of
// it; a shorter last line keeps its bars' natural widths (one bar stretched over the page
// reads as empty staff).
bool fillsLastLine(double natural, double width);
// A bar of such a line: its natural width, yet never narrower than a bar of a full line of the
// default bar count (a lone bar's whole rest keeps its room).
float lastLineBarWidth(float natural, float width);

class ScoreLayout {
public:
    // Layout operations of fillSystems.
    enum : int16_t {
        kKeepCounts = 0,
        kFirstCount = 1,
        kAllCounts = 2,
        kFitWidth = 3,
        kFitWidthKeepingCounts = 5,
    };
    static constexpr int16_t kMinLinesPerPage = 1;
    static constexpr int16_t kMaxLinesPerPage = 64;
    static constexpr int32_t kMaxSystemHeight = 32000;
    static constexpr int16_t kDefaultStaffDistance = 65;
    static constexpr int16_t kMinorDistance = 10;

    // The program-wide default bars per line (an auto layout's number); each program starts
    // with the default.
    static constexpr int16_t kDefaultBarsPerLine = 4;
    static int16_t defaultBarsPerLine;

    struct FillRequest {
        int16_t operation = kFitWidth;
        int16_t count = 0;
        GrandStaff* system = nullptr;
        Xmarker* cursor = nullptr;
        int32_t tick = 0;
        int16_t width = 0;
        int16_t rescale = 0;
    };
    // Fills a bar's natural width (the spacing's measuring of one bar of the given staff).
    using BarMeasurer = std::function<void(Voice* staff, Xmarker& bar, bool firstOfLine)>;

    ScoreLayout() = default;
    ScoreLayout(const ScoreLayout&) = delete;
    ScoreLayout& operator=(const ScoreLayout&) = delete;
    ~ScoreLayout();

    // betweenStaves: the score editor's "Between Staves" spacing.
    void init(Score* owner, int16_t betweenStaves);
    void scaleDefaults(int16_t betweenStaves);
    // The score's layout event: the one stored for its tracks, else a new one in the
    // project's layout track; an edit context on its form and one on the project's score
    // text part (the root's 'ScTx', made empty when missing), whose changes reach the
    // score's update. False without a project.
    bool attach();
    // Releases the two contexts, the score's hold on the form and the text part, and the tree.
    void detach();
    // The contexts through which score commands edit the layout form and the text part.
    MEditContext* formContext() const { return formContext_; }
    MEditContext* textContext() const { return textContext_; }
    // The project's score text part, shared by every layout: made when missing.
    static MDataNode* textPartOf(MRoot* root);
    // The layout bound; in page mode its tree, else a fresh one; then rebuilt for the
    // score's range. A form the layout was given since the contexts were made (a
    // replacement swaps it) gets its context anew.
    void prepareTree();
    // The tree's systems for the score's range: built from its start when there are none,
    // else synchronised and extended; then paginated.
    void rebuildTree();

    void fillSystems(FillRequest& request);
    void fillFrom(int32_t tick);
    // Measures the bars without a current natural width from the shown start, then fills.
    bool layoutFromCurrent(Voice* staff, bool fitToWidth, const BarMeasurer& measure);

    int32_t systemHeight(const GrandStaff& system, bool pageMode) const;
    static bool allStavesHidden(const GrandStaff& system);
    // The headers' markers, systems, ticks, hidden flags, y and group starts, creating the
    // headers of later systems; false when headers cannot be made.
    bool placeStaves();
    void setStaffPosition(Voice* staff, const GrandStaff& system) const;
    // The room a page leaves left of its lines for the staff names when the layout puts them
    // beside the staves (the widest track name, the gap to the braces and the braces' room);
    // 0 when the names stand above the staves. A `system` after the first shows the short
    // names where the tracks have them: its room is that of the widest name it shows.
    int32_t namesRoom(const GrandStaff* system = nullptr) const;
    // The same whether or not the names stand beside the staves.
    int32_t roomBesideStaves(const GrandStaff* system) const;
    void equalizeStaffHeights(Voice* staff) const;
    void applyBraceGroups() const;
    void paginate(bool resetPositions);
    // Gives every bar of the line its natural width plus the line's average extra (what the
    // bars' widths exceed their natural widths by, shared equally), each starting where the
    // one before ends (truncated to a whole unit). Bars that already sit so stay untouched;
    // the others move through "Move Bars" commands when undoable, else directly. With
    // relayout the staves are placed again; with invalidate the line is redrawn and rebuilt.
    // False, changing nothing, when a bar of the line has no measured natural width.
    bool justifySystem(GrandStaff& system, bool undoable, bool relayout, bool invalidate);

    int16_t systemEnd(int32_t tick, int32_t& end) const;
    int16_t estimatePageEnd(int32_t tick, int32_t& end) const;
    int16_t linesPerPage(int32_t lineHeight) const;
    int16_t rowsPerSystemEstimate() const;
    int32_t maxBarsPerSystem() const;
    int32_t barsInSystems(int32_t tick, int32_t count) const;
    int16_t unusedStaffIndex(int16_t index) const;
    GrandStaff* syncStaves(GrandStaff* from);
    void syncTree();
    bool relayoutStaves(bool fitToWidth, const BarMeasurer& measure);

    // The page of a system (1 on); 0 for none.
    int32_t pageOf(const GrandStaff* system) const;
    // The tick range of a page (0 on) as the lines' page starts give it; false past the last.
    bool pageRange(int32_t page, int32_t& start, int32_t& end) const;
    // The score's range taken again from its context, whole bars, the tree following it; the
    // bar at the tick becomes the shown start.
    void updateRange(int32_t tick);

    MLayout* layout = nullptr;          // not owned: the layout track holds it
    LayoutMarkerTree* tree = nullptr;  // one reference held
    int16_t mode = 0;
    int16_t systemGap = 0;
    int16_t defaultStaffDistance = kDefaultStaffDistance;
    int16_t minorDistance = kMinorDistance;
    int16_t betweenStaves = 0;
    int32_t pageCount = 0;
    Score* score = nullptr;
    // The tick an auto layout resumes from.
    static int32_t resumeTick;

private:
    float unitF() const;
    void releaseTree();
    void releaseContexts();
    void bindContexts();

    MEditContext* formContext_ = nullptr; // owned
    MEditContext* textContext_ = nullptr; // owned
};

// The program-wide values (the bars per line, the tick an auto layout resumes from) are
// the program's: its end puts them back.
void registerScoreLayoutProgramValues();

} // namespace lumetra
