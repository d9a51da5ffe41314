#include "score/layout/AutoLayout.h"

#include "model/MRoot.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/Voice.h"
#include "score/model/WholeScoreBuild.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/BarSpacer.h"
#include "score/spacing/ScoreRespacer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kMaxCountedPages = 9999;
// The first staff marker of the line after a full page: far enough to start a page of its own.
constexpr float kNextPageDistance = 5000.0f;
// The score switch that makes room for the staff names before the lines.
constexpr int32_t kSwitchNameIndent = 0x0040;

// The score's staves built again over the whole range and laid out; false when the passes
// gave up (the score then shows what it had), with their error codes in `codes` when given.
bool rebuild(Score& score, std::vector<int16_t>* codes)
{
    // A caller that takes no codes leaves them to the window, which tells them once the page
    // stands as far as it was made.
    std::vector<int16_t> untaken;
    std::vector<int16_t>& taken = codes ? *codes : untaken;
    struct Tell {
        Score& score;
        const std::vector<int16_t>& codes;
        bool own;
        ~Tell()
        {
            if (own && !codes.empty() && score.helper)
                score.helper->reportScoreErrors(codes);
        }
    } tell{score, taken, codes == nullptr};
    std::vector<std::string> errors;
    if (!buildWholeScore(score, errors, &taken))
        return false;
    try {
        layOutScore(score);
    } catch (const ScoreError& error) {
        taken.push_back(error.code);
        return false;
    }
    return true;
}

int32_t hook(Score& score, int16_t mode, int32_t a, int32_t b)
{
    return score.helper ? score.helper->autoLayoutHook(mode, a, b) : 0;
}

// The line's first bar takes the room of the names (the old indent and the name width) from
// the indent, so the line still ends where it did; the lines hang the names into the margin.
void indentForNames(Score& score, GrandStaff* from, float nameWidth)
{
    for (GrandStaff* s = from; s; s = s->following()) {
        if (s->start + s->length <= score.rangeEnd && s->firstBar) {
            Xmarker& bar = *s->firstBar;
            bar.width = (bar.width != 0.0f ? bar.width : bar.naturalWidth) + s->indent + nameWidth;
        }
        s->indent = -nameWidth;
    }
}

// The headers of one line, in order, as the last layout placed them.
std::vector<Voice*> headersOf(Score& score, const GrandStaff& system)
{
    std::vector<Voice*> headers;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        if (staff->marker && staff->marker->owner == &system)
            headers.push_back(staff);
    return headers;
}

// Where a staff marker's distances come from while one page is walked.
struct PageWalk {
    Score& score;
    ScoreLayout& engine;
    float unit;
    float addAuto;
    bool metVisible = false;
    bool firstPage = true;
    bool keepFirstDistance = false;
    double previousY = 0.0;
    // How much taller than a plain staff the last visible header is (the placement adds it).
    double previousExtra = 0.0;
    // The y on its page of the last visible header of the page before.
    double previousPageLastY = 0.0;

    // The page's staves are stacked from the top of its room (the paper's offset in the view
    // taken off).
    double pageHeight() const { return double(score.pageRect.bottom - score.pageRect.top); }
    double viewOffset() const
    {
        return score.paperRect.isEmpty() || score.visibleRect.isEmpty() ? 0.0
                                                                         : double(score.paperRect.top - score.visibleRect.top);
    }
    // A header y as stacked, taken onto the page being walked.
    double onPage(double y) const { return y - viewOffset(); }

    // True when the line does not fit on the page any more (never the page's first line).
    bool full(const GrandStaff& system, const std::vector<Voice*>& headers, int32_t limitTick) const
    {
        if (!metVisible || headers.empty())
            return false;
        if (headers.front()->time >= limitTick)
            return true;
        const Voice* last = headers.back();
        return pageHeight() < addAuto + onPage(double(last->y) + last->extentBottom) || system.start >= limitTick;
    }

    void place(GrandStaff& system, const std::vector<Voice*>& headers)
    {
        Ymarker* marker = nullptr;
        for (Voice* staff : headers) {
            marker = staff->marker;
            if (!staff->isVisible()) {
                continue;
            }
            const double y = double(staff->y);
            if (staff->time >= ScoreLayout::resumeTick && marker) {
                if (!metVisible) {
                    system.y = float((addAuto + onPage(y)) / unit);
                    if (firstPage) {
                        if (!keepFirstDistance)
                            marker->y = float(engine.defaultStaffDistance);
                    } else {
                        marker->y = system.y + float(int32_t(pageHeight() - previousPageLastY) / int32_t(unit));
                    }
                } else {
                    // The distance the placement adds the staff above's extra height to.
                    marker->y = float((y - std::trunc(previousY) - previousExtra) / unit);
                }
            }
            metVisible = true;
            previousY = y;
            previousExtra = double(staff->extraStaffHeight());
        }
        if (!headers.empty() && headers.front()->time >= ScoreLayout::resumeTick)
            engine.justifySystem(system, false, false, false);
    }
};

// Closes the progress display and shows the page that was shown before, as the layout now is.
struct RunScope {
    Score& score;
    int16_t savedStatus;
    bool progressOpen = false;
    int16_t shownPage = 0;
    bool invalidate = false;
    ~RunScope()
    {
        // The page is shown again with the status flags the user had.
        ScStatusSet::global().unvisible = savedStatus;
        // The stored layout changed: the project is saved with it, or asked about on close.
        if (score.layout.layout && score.context)
            if (MRoot* root = score.context->getRoot())
                root->setModified();
        if (progressOpen)
            hook(score, ScoreEditHelper::kAutoLayoutCloseProgress, 0, 0);
        score.layout.mode = 0;
        // The run placed the lines on past its page's foot: the page is built again even when
        // it is the one it ended on.
        score.currentPage = -1;
        showPage(score, std::min<int32_t>(std::max<int16_t>(shownPage, 0), pageCount(score) - 1));
        if (invalidate && score.mode)
            score.mode->invalidate(score.visibleRect);
    }
};

// The page being laid out shown from its first line; its staves built again.
void showLayoutPage(Score& score, int32_t page, int32_t start, std::vector<int16_t>* codes = nullptr)
{
    score.currentPage = int16_t(std::clamp<int32_t>(page, 0, INT16_MAX));
    score.shownStart = start;
    score.shownEnd = score.rangeEnd;
    rebuild(score, codes);
    // Input goes to the page's first staff.
    if (Voice* first = score.firstVisibleStaff())
        score.setCurrentStaff(first, false);
}

// A later page of a run shown from its first line: every line's staves are built already
// (the whole score is), and the lines the run has not reached keep what they were built
// with, so the page's lines are placed and stacked again rather than built anew.
void placePageLines(Score& score, int32_t page, int32_t start)
{
    score.currentPage = int16_t(std::clamp<int32_t>(page, 0, INT16_MAX));
    score.shownStart = start;
    score.shownEnd = score.rangeEnd;
    if (!score.layout.placeStaves())
        return;
    ScoreRespacer(score).stackStaves();
    if (Voice* first = score.firstVisibleStaff())
        score.setCurrentStaff(first, false);
}

} // namespace

int32_t pageCount(const Score& score)
{
    int32_t pages = 0;
    for (GrandStaff* s = score.layout.tree ? score.layout.tree->firstSystem() : nullptr; s; s = s->following())
        if (s->startsPage() || pages == 0)
            ++pages;
    return std::max(pages, 1);
}

bool showPage(Score& score, int32_t page, std::vector<int16_t>* codes)
{
    if (!score.pageMode() || page == score.currentPage || page < 0 || page > INT16_MAX)
        return false;
    int32_t start = score.rangeStart, end = score.rangeEnd;
    if (score.layout.tree && !score.layout.pageRange(page, start, end))
        return false;
    if (!score.layout.tree && page > 0)
        return false;
    showLayoutPage(score, page, start, codes);
    return true;
}

bool pageChanged(Score& score, std::vector<int16_t>* codes)
{
    if (!score.pageMode() || !score.layout.tree)
        return false;
    const int32_t page = std::min<int32_t>(std::max<int16_t>(score.currentPage, 0), pageCount(score) - 1);
    int32_t start = 0, end = 0;
    if (page == score.currentPage && score.layout.pageRange(page, start, end) && start == score.shownStart &&
        end == score.shownEnd)
        return false;
    score.currentPage = -1;
    showPage(score, page, codes);
    return true;
}

int32_t staffNameWidth(Score& score)
{
    int32_t widest = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isKindOf(kElSysName))
                widest = std::max<int32_t>(widest, e->getSpanWidth());
    return widest;
}

bool autoLayout(Score& score, const AutoLayoutRequest& request)
{
    ScoreLayout& engine = score.layout;
    if (!score.pageMode() || !engine.tree)
        return false;
    // Of the status flag word ("Unvisible") only bit 0x1000 holds while the staves are stacked.
    ScStatusSet& status = ScStatusSet::global();
    const int16_t savedStatus = status.unvisible;
    status.unvisible = int16_t(status.unvisible & 0x1000);
    struct StatusRestore {
        ScStatusSet& status;
        int16_t saved;
        ~StatusRestore() { status.unvisible = saved; }
    } statusRestore{status, savedStatus};

    Voice* current = score.currentStaff ? score.currentStaff : score.firstStaff;
    ScoreLayout::resumeTick = request.operation == 4 || !current ? score.shownStart : current->time;
    const bool keepFirstDistance = ScoreLayout::resumeTick == score.shownStart && score.rangeStart < score.shownStart;

    if (request.operation == 0 && current && current->isSelected()) {
        GrandStaff* system = current->marker ? current->marker->owner : engine.tree->systemAt(current->time);
        if (!system)
            return false;
        engine.justifySystem(*system, false, true, true);
        return true;
    }

    // The distances it stores clear the names by the staves' outlines: the rooms the names took
    // at the old distances go, and the next page laid out measures them again.
    for (GrandStaff* system = engine.tree->firstSystem(); system; system = system->following())
        for (Ymarker* marker = system->firstStaffMarker(); marker; marker = marker->following())
            marker->nameRoom = 0.0f;

    int16_t operation = request.operation;
    if (operation == 0)
        operation = request.commandKey ? 2 : 1;
    if (operation == 5 && request.onePage)
        operation = 2;
    RunScope scope{score, savedStatus};
    scope.shownPage = score.currentPage;
    scope.invalidate = request.invalidate;
    score.currentPage = -1;
    engine.mode = operation;

    PageWalk walk{score, engine, float(scoreUnit()), float(ScSpacingSet::global().distances[kSpAddAutoSpace])};
    walk.keepFirstDistance = keepFirstDistance;
    int32_t page = std::max<int32_t>(scope.shownPage, 0);
    int32_t limitTick = request.limitTick;
    GrandStaff* pageStart = engine.tree->systemAt(std::max(ScoreLayout::resumeTick, score.shownStart));
    bool result = true;
    while (pageStart) {
        ScoreLayout::resumeTick = std::max(ScoreLayout::resumeTick, score.shownStart);
        int32_t from = 0, to = 0;
        const int32_t pages = std::min<int32_t>(score.countPages(kMaxCountedPages, from, to), kMaxCountedPages);
        hook(score, scope.progressOpen ? ScoreEditHelper::kAutoLayoutProgress : ScoreEditHelper::kAutoLayoutOpenProgress,
             page + 1, pages + 1);
        scope.progressOpen = true;

        // The bars from the resume tick on are measured again; those before keep their
        // widths. The page is shown from its first line, its staves stacked by what they hold.
        engine.tree->unmarkRange(ScoreLayout::resumeTick, score.rangeEnd);
        engine.tree->markRange(score.rangeStart, ScoreLayout::resumeTick);
        if (walk.firstPage)
            showLayoutPage(score, page, pageStart->start);
        else
            placePageLines(score, page, pageStart->start);
        pageStart = engine.tree->systemAt(score.shownStart);
        if (!pageStart || !score.firstStaff)
            break;
        if (operation == 1 && (ScSetSwitches::global().flags & kSwitchNameIndent))
            indentForNames(score, pageStart, float(staffNameWidth(score)));
        engine.equalizeStaffHeights(score.firstStaff);
        pageStart->flags |= GrandStaff::kPageStart;
        walk.metVisible = false;
        GrandStaff* system = pageStart;
        for (; system && system->start < score.shownEnd; system = system->following()) {
            const std::vector<Voice*> headers = headersOf(score, *system);
            if (walk.full(*system, headers, limitTick))
                break;
            if (system != pageStart) {
                system->y = 0.0f;
                system->flags &= ~uint16_t(GrandStaff::kPageStart);
            }
            walk.place(*system, headers);
        }
        GrandStaff* next = system && system->start < score.rangeEnd ? system : nullptr;
        if (next) {
            next->flags |= GrandStaff::kPageStart;
            if (Ymarker* first = next->firstStaffMarker())
                first->y = kNextPageDistance;
            walk.previousPageLastY = walk.onPage(walk.previousY);
        }
        engine.tree->syncWithBars(score);
        engine.paginate(false);
        // The page ends where the layout now breaks it.
        score.rowsPerPage = score.pageEnd(score.shownStart, score.shownEnd, false);
        walk.firstPage = false;
        if (score.layoutAbort) {
            score.layoutAbort = 0;
            result = false;
            break;
        }
        // From the shown start, the later pages go on as from the current staff, unlimited.
        if (operation == 4) {
            operation = 1;
            engine.mode = operation;
            limitTick = INT32_MAX;
        }
        if (request.onePage || !next || score.shownEnd >= score.rangeEnd)
            break;
        ++page;
        ScoreLayout::resumeTick = next->start;
        pageStart = next;
    }
    return result;
}

bool autoLayoutPage(Score& score)
{
    if (!score.pageMode() || !score.layout.tree)
        return false;
    ScoreLayout::defaultBarsPerLine = 4;
    for (GrandStaff* system = score.layout.tree->firstSystem(); system; system = system->following())
        for (Ymarker* marker = system->firstStaffMarker(); marker; marker = marker->following())
            marker->flags &= ~Ymarker::kHidden;
    if (score.currentPage != 0) {
        score.currentPage = -1;
        showPage(score, 0);
    }
    if (Voice* first = score.firstVisibleStaff())
        score.setCurrentStaff(first, false);
    AutoLayoutRequest request;
    request.operation = 1;
    if (!autoLayout(score, request))
        return false;
    score.currentPage = -1;
    showPage(score, 0);
    return true;
}

bool autoLayoutLines(Score& score, int16_t bars, AutoLayoutKeys keys)
{
    ScoreLayout& engine = score.layout;
    if (!score.pageMode() || !engine.tree || !engine.tree->firstSystem() || bars < 1 || bars > 20)
        return false;
    ScoreLayout::defaultBarsPerLine = bars;
    ScoreLayout::FillRequest request;
    request.operation = ScoreLayout::kAllCounts;
    request.count = bars;
    request.system = engine.tree->firstSystem();
    request.cursor = engine.tree->firstBarMarker();
    request.width = score.pageContentWidth;
    engine.fillSystems(request);
    engine.tree->pageWidth = float(score.pageContentWidth);
    for (GrandStaff* system = engine.tree->firstSystem(); system; system = system->following())
        engine.tree->spreadEvenly(*system);
    // The lines are new from the first bar on, so are the pages: they are laid out from the
    // first, and the page shown before is shown again after.
    const int32_t shown = std::max<int16_t>(score.currentPage, 0);
    score.currentPage = -1;
    showPage(score, 0);
    AutoLayoutRequest run;
    run.operation = 4;
    run.onePage = keys.onePage;
    run.commandKey = keys.commandKey;
    score.currentStaff = score.firstStaff;
    const bool done = autoLayout(score, run);
    showPage(score, std::min(shown, pageCount(score) - 1));
    return done;
}

bool autoLayoutFromDialog(Score& score, const std::function<AutoLayoutKeys()>& readKeys)
{
    if (!score.pageMode())
        return false;
    const int32_t bars = hook(score, ScoreEditHelper::kAutoLayoutDialog, 0, 0);
    return bars > 0 && autoLayoutLines(score, int16_t(bars), readKeys ? readKeys() : AutoLayoutKeys{});
}

} // namespace lumetra
