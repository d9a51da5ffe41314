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
// gave up (the score then shows what it had).
bool rebuild(Score& score)
{
    std::vector<std::string> errors;
    if (!buildWholeScore(score, errors))
        return false;
    try {
        layOutScore(score);
    } catch (const ScoreError&) {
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
    // Header y (as stacked) to y on the page, from the paper's top.
    double pageOffset = 0.0;
    bool metVisible = false;
    bool firstPage = true;
    bool keepFirstDistance = false;
    double previousY = 0.0;
    // The y on its page of the last visible header of the page before.
    double previousPageLastY = 0.0;

    // The staves are stacked from the top of the page's room (the paper's offset in the view
    // taken off); a page's first staff sits where the first page's would.
    double pageHeight() const { return double(score.pageRect.bottom - score.pageRect.top); }
    double viewOffset() const
    {
        return score.paperRect.isEmpty() || score.visibleRect.isEmpty() ? 0.0
                                                                         : double(score.paperRect.top - score.visibleRect.top);
    }
    static double naturalTop(const Voice& staff) { return 10.0 - staff.extentTop; }
    // A header y as stacked, taken onto the page being walked.
    double onPage(double y) const { return y - viewOffset() - pageOffset; }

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
                    // The page's first staff: where it starts the page; the staves above it
                    // on the stack belong to earlier pages.
                    pageOffset = firstPage ? 0.0 : y - viewOffset() - naturalTop(*staff);
                    system.y = float((addAuto + onPage(y)) / unit);
                    if (firstPage) {
                        if (!keepFirstDistance)
                            marker->y = float(engine.defaultStaffDistance);
                    } else {
                        marker->y = system.y + float(int32_t(pageHeight() - previousPageLastY) / int32_t(unit));
                    }
                } else {
                    marker->y = float((y - std::trunc(previousY)) / unit);
                }
            }
            if (!metVisible && staff->time < ScoreLayout::resumeTick)
                pageOffset = firstPage ? 0.0 : y - viewOffset() - naturalTop(*staff);
            metVisible = true;
            previousY = y;
        }
        if (!headers.empty() && headers.front()->time >= ScoreLayout::resumeTick)
            engine.justifySystem(system, false, false, false);
    }
};

// Restores the status flags, closes the progress display and shows the layout as it now is.
struct RunScope {
    Score& score;
    bool progressOpen = false;
    int16_t shownPage = 0;
    bool invalidate = false;
    ~RunScope()
    {
        // The stored layout changed: the project is saved with it, or asked about on close.
        if (score.layout.layout && score.context)
            if (MRoot* root = score.context->getRoot())
                root->setModified();
        if (progressOpen)
            hook(score, ScoreEditHelper::kAutoLayoutCloseProgress, 0, 0);
        score.layout.mode = 0;
        rebuild(score);
        score.currentPage = shownPage;
        if (invalidate && score.mode)
            score.mode->invalidate(score.visibleRect);
    }
};

} // namespace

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

    int16_t operation = request.operation;
    if (operation == 0)
        operation = request.commandKey ? 2 : 1;
    if (operation == 5 && request.onePage)
        operation = 2;
    RunScope scope{score};
    scope.shownPage = score.currentPage;
    scope.invalidate = request.invalidate;
    score.currentPage = -1;
    engine.mode = operation;

    // The bars from the resume tick on are measured again; those before keep their widths.
    engine.tree->unmarkRange(ScoreLayout::resumeTick, score.rangeEnd);
    engine.tree->markRange(score.rangeStart, ScoreLayout::resumeTick);
    if (!rebuild(score))
        return false;
    engine.equalizeStaffHeights(score.firstStaff);

    PageWalk walk{score, engine, float(scoreUnit()), float(ScSpacingSet::global().distances[kSpAddAutoSpace])};
    walk.keepFirstDistance = keepFirstDistance;
    int32_t page = std::max<int32_t>(scope.shownPage, 0);
    int32_t limitTick = request.limitTick;
    GrandStaff* pageStart = engine.tree->systemAt(std::max(ScoreLayout::resumeTick, score.shownStart));
    bool result = true;
    while (pageStart) {
        ScoreLayout::resumeTick = std::max(ScoreLayout::resumeTick, score.shownStart);
        const int32_t pages = std::min(std::max(engine.pageCount, 1), kMaxCountedPages);
        hook(score, scope.progressOpen ? ScoreEditHelper::kAutoLayoutProgress : ScoreEditHelper::kAutoLayoutOpenProgress,
             page + 1, pages + 1);
        scope.progressOpen = true;

        if (operation == 1 && (ScSetSwitches::global().flags & kSwitchNameIndent))
            indentForNames(score, pageStart, float(staffNameWidth(score)));
        pageStart->flags |= GrandStaff::kPageStart;
        walk.metVisible = false;
        GrandStaff* system = pageStart;
        GrandStaff* next = nullptr;
        for (; system && system->start < score.rangeEnd; system = system->following()) {
            const std::vector<Voice*> headers = headersOf(score, *system);
            if (walk.full(*system, headers, limitTick))
                break;
            if (system != pageStart) {
                system->y = 0.0f;
                system->flags &= ~uint16_t(GrandStaff::kPageStart);
            }
            walk.place(*system, headers);
        }
        next = system && system->start < score.rangeEnd ? system : nullptr;
        if (next) {
            next->flags |= GrandStaff::kPageStart;
            if (Ymarker* first = next->firstStaffMarker())
                first->y = kNextPageDistance;
            walk.previousPageLastY = walk.onPage(walk.previousY);
        }
        engine.tree->syncWithBars(score);
        engine.paginate(false);
        walk.firstPage = false;
        ++page;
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
        if (request.onePage || !next)
            break;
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
    score.currentPage = 0;
    if (Voice* first = score.firstVisibleStaff())
        score.setCurrentStaff(first, false);
    AutoLayoutRequest request;
    request.operation = 1;
    if (!autoLayout(score, request))
        return false;
    score.currentPage = 0;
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
    AutoLayoutRequest run;
    run.operation = 4;
    run.onePage = keys.onePage;
    run.commandKey = keys.commandKey;
    score.currentStaff = score.firstStaff;
    return autoLayout(score, run);
}

bool autoLayoutFromDialog(Score& score, const std::function<AutoLayoutKeys()>& readKeys)
{
    if (!score.pageMode())
        return false;
    const int32_t bars = hook(score, ScoreEditHelper::kAutoLayoutDialog, 0, 0);
    return bars > 0 && autoLayoutLines(score, int16_t(bars), readKeys ? readKeys() : AutoLayoutKeys{});
}

} // namespace lumetra
