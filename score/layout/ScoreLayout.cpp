/*
 * Arranges a score's bars into lines, its lines into pages and its staff headers onto the page.
 * The work passes through the marker tree: fillSystems gives bars to lines, paginate marks the
 * lines that start a page, and placeStaves walks the staff headers beside the tree to set their
 * positions. init comes first, attach finds the layout, and prepareTree must have run before the
 * many methods that use the tree without a check. In page mode with a layout the tree is the
 * layout's own, so changes to it stay with the layout; otherwise it is a working tree made anew by
 * prepareTree.
 */
#include "score/layout/ScoreLayout.h"

#include "foundation/object/FInitializer.h"
#include "midi/data/MMidiPart.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "score/data/ScLayoutForm.h"
#include "score/data/StaffSettings.h"
#include "score/layout/MLayout.h"
#include "score/model/ScoreContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace lumetra {

// One value for the whole program, not per score: line filling, the widths of a last line and the
// page estimate all read it.
int16_t ScoreLayout::defaultBarsPerLine = ScoreLayout::kDefaultBarsPerLine;
// The tick at whose line layoutFromCurrent goes on filling when mode is not 0; with mode 0 it is
// not read there.
int32_t ScoreLayout::resumeTick = 0;

// The terminator is a function-local static, so calling this again registers nothing further. Its
// hook puts both program-wide values back to their starting state.
void registerScoreLayoutProgramValues()
{
    static FTerminator reset(
        [] {
            ScoreLayout::defaultBarsPerLine = ScoreLayout::kDefaultBarsPerLine;
            ScoreLayout::resumeTick = 0;
            return true;
        },
        "ScoreLayout", FHookScope::kProgram);
}

namespace {

// A header that continues the voices of the staff half before it.
bool isContinuation(const Voice* staff) { return (staff->voiceFlags & Voice::kFurtherVoice) != 0; }

// Null when the line has no markers or all are hidden; paginate then adds no staff distance for
// the line.
Ymarker* firstVisibleMarker(const GrandStaff& system)
{
    for (Ymarker* m = system.firstStaffMarker(); m; m = m->following())
        if (!m->isHidden())
            return m;
    return nullptr;
}

// The pages of page mode end where the lines' page starts say, or where an estimate puts
// them while an auto layout runs. Outside page mode one screen shows the whole range, as the
// window scrolls over all of its lines.
class LayoutPageBreaker : public ScorePageBreaker {
public:
    // The pages come from the tree's page-start marks, so paginate has to have set them for the
    // current lines. Without page mode or a tree the answer is the whole range.
    int16_t systemEnd(Score& score, int32_t from, int32_t& to) override
    {
        if (!score.pageMode() || !score.layout.tree)
            return whole(score, to);
        return score.layout.systemEnd(from, to);
    }
    int16_t estimatePageEnd(Score& score, int32_t from, int32_t& to) override
    {
        if (!score.pageMode() || !score.layout.tree)
            return whole(score, to);
        return score.layout.estimatePageEnd(from, to);
    }

private:
    // The range end with one line's worth of staff rows. More headers are built by placeStaves
    // when these run out.
    static int16_t whole(Score& score, int32_t& to)
    {
        to = score.rangeEnd;
        return score.staffRowsPerSystem;
    }
};

// The breaker has no state of its own, since each call brings its score, so one instance serves
// all scores. Being static, it outlives the pointers init puts into them.
LayoutPageBreaker& pageBreakerOfLayouts()
{
    static LayoutPageBreaker breaker;
    return breaker;
}

} // namespace

// True from three quarters of the width on: at width 1000 a line of 750 is filled and one of 749
// is not. Multiplying instead of dividing also lets a width of zero through.
bool fillsLastLine(double natural, double width) { return 4.0 * natural >= 3.0 * width; }

// A bar gets at least an even share of the line, rounded down, and keeps a larger natural width.
// With four bars per line and a width of 1000, a bar of 180 becomes 250 and a bar of 300 stays
// 300. The lower bound of 1 prevents a division by zero.
float lastLineBarWidth(float natural, float width)
{
    return std::max(natural, std::floor(width / float(std::max<int16_t>(ScoreLayout::defaultBarsPerLine, 1))));
}

// The score has let go of the form and the text part by now.
ScoreLayout::~ScoreLayout()
{
    // Cleared before detach so that releaseContexts skips its call into the score, which is being
    // torn down, and just drops the two contexts.
    score = nullptr;
    detach();
}

float ScoreLayout::unitF() const { return float(scoreUnit()); }

void ScoreLayout::init(Score* owner, int16_t gap)
{
    score = owner;
    // A page breaker that is already set is kept, so one installed before init takes precedence.
    if (score && !score->pageBreaker)
        score->pageBreaker = &pageBreakerOfLayouts();
    layout = nullptr;
    mode = 0;
    betweenStaves = gap;
    systemGap = gap;
    defaultStaffDistance = kDefaultStaffDistance;
    minorDistance = kMinorDistance;
}

// The gap between staves is taken as given, while the other three distances follow the score's
// size percentage, or 100 without a score. The products are formed in 32 bits, as they could
// exceed 16, and the division truncates: a gap of 50 at 75 percent gives 37.
void ScoreLayout::scaleDefaults(int16_t gap)
{
    const int32_t p = score ? score->sizePercent : 100;
    betweenStaves = gap;
    systemGap = int16_t(int32_t(gap) * p / 100);
    defaultStaffDistance = int16_t(int32_t(kDefaultStaffDistance) * p / 100);
    minorDistance = int16_t(int32_t(kMinorDistance) * p / 100);
}

namespace {

// The root attribute of the score text part.
constexpr uint32_t kTextPartId = eventAttributeId("ScTx");

} // namespace

// Finds the text part in the root's attributes or makes it on first use, so asking can change the
// root. Null just for a null root.
MDataNode* ScoreLayout::textPartOf(MRoot* root)
{
    if (!root)
        return nullptr;
    if (auto* part = static_cast<MMidiPart*>(root->getAttributes().getObject(kTextPartId, "MMidiPart")))
        return part;
    auto* part = new MMidiPart;
    part->setRoot(root);
    root->getAttributes().setObject(kTextPartId, part, CmContainer::kModeShared);
    // Gives up the reference from creation; the attribute's shared one keeps the part alive. The
    // caller gets a borrowed pointer and must not release it.
    part->release();
    return part;
}

// May be called again: the contexts of the former layout go first, since the search can return
// another one. On false, layout is null and no context is bound.
bool ScoreLayout::attach()
{
    releaseContexts();
    layout = score ? MLayout::findOrCreate(*score) : nullptr;
    if (!layout)
        return false;
    bindContexts();
    return true;
}

// Needs a score with a context and a layout with its form; none of them is checked here. The two
// contexts made are owned by this object until releaseContexts.
void ScoreLayout::bindContexts()
{
    releaseContexts();
    MRoot* root = score->context->getRoot();
    MDataNode* text = textPartOf(root);
    formContext_ = new MEditContext(root, layout->form);
    textContext_ = new MEditContext(root, text);
    score->setLayoutContainers(layout->form, text);
}

void ScoreLayout::releaseContexts()
{
    // The score forgets the containers before the contexts are released. When no context is bound
    // the score is left alone, so a second call has no effect on it.
    if (score && (formContext_ || textContext_))
        score->setLayoutContainers(nullptr, nullptr);
    for (MEditContext** context : {&formContext_, &textContext_})
        if (*context) {
            (*context)->release();
            *context = nullptr;
        }
}

// Gives back the one reference this object holds, whether the tree is its own or the layout's. The
// cleared pointer makes a repeated call harmless.
void ScoreLayout::releaseTree()
{
    if (tree)
        tree->release();
    tree = nullptr;
}

void ScoreLayout::detach()
{
    releaseContexts();
    releaseTree();
}

// Brings the layout up to date, chooses the tree to work on and fits it to the score's bars and
// staves. The layout is updated first because its tree may be used directly below.
void ScoreLayout::prepareTree()
{
    if (layout)
        layout->update(*score);
    // A replaced form (an undoable replacement swaps the layout's) is the one edited.
    if (layout && formContext_ && formContext_->getNode() != layout->form)
        bindContexts();
    LayoutMarkerTree* next = score->pageMode() && layout ? layout->markerTree : new LayoutMarkerTree;
    // A new tree already carries the reference this object needs, the layout's tree does not.
    // Retaining here lets releaseTree treat both alike.
    if (next == (layout ? layout->markerTree : nullptr))
        next->retain();
    // The new tree is retained before the old one is released, so the count cannot drop to zero in
    // between when both are the same tree.
    releaseTree();
    tree = next;
    rebuildTree();
    // The stored lines follow the page's width.
    if (score->pageMode()) {
        tree->setPageWidth(float(score->pageContentWidth - namesRoom()));
        // A later line whose short names beside it leave it more room reaches the page's
        // right edge from where they end; with the names above it fills the page's width
        // again. Only a line that filled the other width is changed (a line its bars leave
        // ragged keeps their widths).
        const bool beside = layout && (layout->pageFlags() & MLayout::kNamesBeside);
        // Asked without a line, this gives the room of the full names, which is what the page
        // width was reduced by if the names stand beside the staves.
        const int32_t firstRoom = roomBesideStaves(nullptr);
        for (GrandStaff* system = tree->firstSystem() ? tree->firstSystem()->following() : nullptr; system;
             system = system->following()) {
            // What the line gains from its shorter names. With 120 for the first line and 70 for
            // this one it is 50; on a page width of 1000 without indent the line should then fill
            // 1050 with names beside and 1000 with names above.
            const float extra = float(firstRoom - roomBesideStaves(system));
            if (extra < 0.5f)
                continue;
            float have = 0.0f;
            LayoutMarkerTree::forEachBar(*system, [&have](const Xmarker& bar) { have += bar.width; });
            const float filled = tree->pageWidth - system->indent;
            const float wanted = beside ? filled + extra : filled;
            const float other = beside ? filled : filled + extra;
            // The line is rescaled if its bars add up, within one unit, to the width of the
            // opposite setting. In the example with names beside, bars totalling 1000 are
            // stretched to 1050, while bars totalling 700 or already 1050 are left as they are.
            if (have > 0.0f && wanted > 0.0f && std::fabs(have - other) < 1.0f)
                tree->scaleSystem(*system, nullptr, have, false, wanted);
        }
    }
}

void ScoreLayout::rebuildTree()
{
    // The end marker is brought to the range end first, since it bounds the bars that the line
    // filling walks through.
    tree->endMarker->start = score->rangeEnd;
    tree->endMarker->barNumber = score->barMap.getBarNumber(score->rangeEnd);
    // A tree without lines is built from scratch and its pages get default distances. One that has
    // lines is adjusted to the bars instead, which preserves stored page distances through the
    // paginate(false) in syncStaves.
    if (!tree->firstSystem()) {
        tree->buildSystems(*score, LayoutMarkerTree::firstLineStart(*score), score->rangeEnd, defaultBarsPerLine, score->countUsedStaves(),
                           float(defaultStaffDistance));
        for (GrandStaff* system = tree->firstSystem(); system; system = system->following())
            tree->assignStaves(*system, *score);
        paginate(true);
        return;
    }
    tree->syncWithBars(*score);
    tree->extendTo(*score, score->rangeEnd, defaultBarsPerLine, float(defaultStaffDistance));
    for (GrandStaff* system = tree->firstSystem(); system; system = system->following())
        tree->assignStaves(*system, *score);
    syncStaves(nullptr);
}

// Deals the bars from the cursor up to the end marker out to the lines, beginning with the
// requested line or the first. The two fitting operations choose the count by width; the others
// take a count and may scale the line. Lines are appended when they run out, and those left
// without bars are removed.
void ScoreLayout::fillSystems(FillRequest& request)
{
    // A request value of 2 turns scaling off and the other values leave it on, as the later test
    // is just for being above zero.
    int16_t rescale = request.rescale == 1 ? 1 : request.rescale == 2 ? 0 : 2;
    int16_t explicitCount = request.count;
    GrandStaff* system = request.system ? request.system : tree->firstSystem();
    Xmarker* cursor = request.cursor;
    const int32_t width = request.width;
    std::vector<float> widths;
    while (cursor && cursor != tree->endMarker) {
        if (!system) {
            system = tree->newSystemAfter(tree->lastSystem());
            // The latest possible start keeps this still empty line from passing for one before
            // the shown start in the test below.
            system->start = INT32_MAX;
        }
        system->indent = 0.0f;
        if (request.operation == kFitWidth || request.operation == kFitWidthKeepingCounts) {
            // The most bars the line may take. When counts are kept, a line can shrink to fit the
            // width but does not grow beyond the smaller of its old count and the default.
            int32_t most = defaultBarsPerLine;
            if (request.operation == kFitWidthKeepingCounts && system->barCount > 0)
                most = std::min<int32_t>(system->barCount, most);
            bool checkWidth = true;
            // While an auto layout runs, lines before the shown start keep their bar counts
            // whatever their width, so the shown line does not begin at another bar.
            if (mode != 0 && system->start < score->shownStart) {
                most = system->barCount;
                checkWidth = false;
            }
            // At least one bar per line: otherwise the cursor would not advance and the division
            // by the bars taken would fail.
            most = std::max(most, 1);
            int32_t taken = 0, sum = 0;
            Xmarker* bar = cursor;
            widths.clear();
            for (; bar && bar != tree->endMarker && taken < most; bar = bar->following()) {
                const int32_t next = int32_t(float(sum) + bar->naturalWidth);
                // The first bar is taken even when it is wider than the line. The running sum
                // drops fractions at each bar, so it can lie slightly below the true total.
                if (taken > 0 && checkWidth && next > width)
                    break;
                sum = next;
                widths.push_back(bar->naturalWidth);
                ++taken;
            }
            // The spare width goes to the bars, but the score's last line (of several) keeps
            // its natural widths while they fill less than the fill limit of the line.
            // (An auto layout's lines, which keep their counts, are all justified.)
            const bool lastLine = mode == 0 && request.operation == kFitWidth && (!bar || bar == tree->endMarker) &&
                                  system != tree->firstSystem();
            if (lastLine && !fillsLastLine(sum, width)) {
                for (float& w : widths)
                    w = lastLineBarWidth(w, float(width));
            } else {
                // Whole units per bar, with the remainder left at the right edge. Bars of 300, 310
                // and 280 in a width of 1000 leave 110, so each gains 36 and the line ends at 998.
                // The value is negative for bars wider than the line: a single bar of 1200 is
                // narrowed by 200.
                const int32_t extra = (width - sum) / taken;
                for (float& w : widths)
                    w += float(extra);
            }
            system->barCount = taken;
            system->firstBar = cursor;
            system->lastBar = cursor;
            for (int32_t i = 1; i < taken; ++i)
                system->lastBar = system->lastBar->following();
            tree->setBarWidths(*system, widths, 0.0f);
            cursor = bar;
        } else {
            int32_t count = explicitCount;
            // The given count applies to the first line alone. From then on the count is 0 and
            // each line falls back to its own count, or to the default if it has none.
            if (request.operation == kFirstCount)
                explicitCount = 0;
            if (count <= 0)
                count = system->barCount > 0 ? system->barCount : defaultBarsPerLine;
            system->firstBar = cursor;
            int32_t taken = 0;
            for (; cursor && cursor != tree->endMarker && taken < count; cursor = cursor->following()) {
                system->lastBar = cursor;
                ++taken;
            }
            system->barCount = taken;
            if (rescale > 0) {
                tree->scaleSystem(*system, nullptr, tree->pageWidth, false, float(width));
                // The lines after the first keep their bar widths for this operation.
                if (request.operation == kFirstCount)
                    rescale = 0;
            }
        }
        system = system->following();
    }
    // Lines the bars did not reach go.
    tree->removeSystemsFrom(system);
    tree->syncWithBars(*score);
}

// Page mode returns at once, because its lines belong to the stored layout and are not broken anew
// by a move of the range.
void ScoreLayout::fillFrom(int32_t tick)
{
    if (score->pageMode())
        return;
    FillRequest request;
    request.operation = mode == 1 ? kFitWidthKeepingCounts : kFitWidth;
    // With a mode other than 0 all lines are refilled from the score's start, whatever the tick;
    // otherwise filling begins at the line holding the tick.
    const int32_t start = mode != 0 ? LayoutMarkerTree::firstLineStart(*score) : tick;
    request.system = tree->systemAt(start);
    // The lookup may give a line that begins after the tick; the line before it is then the one to
    // fill. If there is none, fillSystems takes a null line as the first.
    if (request.system && request.system->start > start)
        request.system = static_cast<GrandStaff*>(request.system->getPrevious());
    // Starts at the line's first bar even when the tick lies in mid-line, since the filling
    // replaces the line's bars as a whole.
    request.cursor = request.system ? request.system->firstBar : tree->barAt(start);
    request.tick = start;
    request.width = score->pageContentWidth;
    fillSystems(request);
}

// Measures the bars up to the shown end that have no measurement yet, then refills the lines from
// there. Measuring has to come first, as the filling works from the natural widths. The staff is
// just handed on to the measurer.
bool ScoreLayout::layoutFromCurrent(Voice* staff, bool fitToWidth, const BarMeasurer& measure)
{
    GrandStaff* shown = tree->systemAt(score->shownStart);
    if (shown && shown->start > score->shownStart && shown->getPrevious())
        shown = static_cast<GrandStaff*>(shown->getPrevious());
    GrandStaff* fillSystem = shown;
    Xmarker* measureFrom = tree->barAt(score->shownStart);
    Xmarker* fillFromBar = measureFrom;
    if (mode != 0) {
        // An auto layout fills from the line holding the resume tick.
        fillSystem = tree->systemAt(resumeTick);
        fillFromBar = fillSystem ? fillSystem->firstBar : measureFrom;
        // Measuring starts at the resume tick if its line is the shown one or a later one. If it
        // lies further up, measuring starts at the shown line, although the filling still begins
        // at the earlier one.
        measureFrom = fillSystem && shown && fillSystem->start >= shown->start ? tree->barAt(resumeTick)
                                                                                : (shown ? shown->firstBar : measureFrom);
    } else if (shown && shown->firstBar && measureFrom != shown->firstBar) {
        // Filling starts at a line's start.
        fillFromBar = shown->firstBar;
    }
    for (Xmarker* bar = measureFrom; bar && bar != tree->endMarker; bar = bar->following()) {
        // The mark spares bars measured in an earlier pass; clearing it is what makes a bar be
        // measured again.
        if (!(bar->flags & Xmarker::kMeasured)) {
            measure(staff, *bar, bar->start == LayoutMarkerTree::firstLineStart(*score));
            bar->flags |= Xmarker::kMeasured;
        }
        const Xmarker* next = bar->following();
        // Checked after measuring, so the bar that reaches across the shown end is still included.
        if (!next || next->start >= score->shownEnd)
            break;
    }
    FillRequest request;
    request.operation = fitToWidth ? kFitWidth : kFitWidthKeepingCounts;
    request.system = fillSystem;
    request.cursor = fillFromBar;
    request.width = score->pageContentWidth;
    fillSystems(request);
    return true;
}

// The distances are summed in staff units and converted at the end. The first staff adds no
// distance, because paginate adds the one above the line itself. Outside page mode hidden staves
// count too, each at the default distance.
int32_t ScoreLayout::systemHeight(const GrandStaff& system, bool pageMode) const
{
    // A staff taller than one of five lines three units apart (its settings' line space, size or
    // lines) pushes the staves below down by what it is taller, as they are placed, and the
    // last reaches that much lower: the line is that much taller on its page.
    const auto extraOf = [this](const Ymarker& m) {
        if (!score || !score->context)
            return 0.0f;
        const int32_t unit = std::max<int32_t>(scoreUnit(), 1);
        // Four gaps of two steps, three units a step: 24 units. With a unit of 16 that is 384; six
        // lines at the same step height of 48 make 480, so such a staff adds 96, or 6 units. A
        // smaller staff adds nothing rather than a negative amount.
        const int32_t plainHeight = 4 * 2 * 3 * unit;
        // Two successive staff indices belong to one track, so halving the index gives the track
        // whose settings apply.
        const StaffSizeAttrib& size = ScoreStaffAccess(score->context, int16_t(m.staffIndex / 2)).size();
        const int32_t gaps = std::max(size.shownLines() - 1, 0);
        return float(std::max(0, gaps * 2 * size.shownStepHeight(unit, score->pageMode()) - plainHeight)) / float(unit);
    };
    const float unit = unitF();
    float sum = 0.0f;
    bool first = true;
    for (Ymarker* m = system.firstStaffMarker(); m; m = m->following()) {
        if (pageMode && m->isHidden())
            continue;
        // A staff's name above it may stand the staff lower by the room it needs.
        if (!first)
            sum += pageMode ? m->y + (mode == 0 ? m->nameRoom / unit : 0.0f) : float(defaultStaffDistance);
        sum += extraOf(*m);
        first = false;
    }
    // The last staff needs a full row below its position. paginate subtracts the same amount to
    // get back to that position.
    sum += float(LayoutMarkerTree::kRowHeight);
    sum = std::min(sum, float(kMaxSystemHeight) / unit);
    return int32_t(sum * unit);
}

// A line without any markers counts as hidden as well.
bool ScoreLayout::allStavesHidden(const GrandStaff& system)
{
    for (Ymarker* m = system.firstStaffMarker(); m; m = m->following())
        if (!m->isHidden())
            return false;
    return true;
}

void ScoreLayout::setStaffPosition(Voice* staff, const GrandStaff& system) const
{
    // Outside page mode the line starts right of the left margin, where the staff's header
    // can be reached; a page's lines fill the printable width the page layout gives them.
    float x = float(score->pageRect.left - score->paperRect.left);
    if (score->pageMode())
        x += system.indent + float(namesRoom(&system));
    else
        x += float(score->pageLeftMargin);
    staff->x = x;
    float width = 0.0f;
    // Each bar overwrites the width, so what remains is the right edge of the last bar visited, or
    // 0 for a line without bars. The clamp below keeps it within the 16 bits of the length.
    LayoutMarkerTree::forEachBar(system, [&width](const Xmarker& bar) { width = bar.x + bar.width; });
    staff->length = int16_t(std::clamp(width, 0.0f, 32000.0f));
}

// The room names really take on the page: zero unless the layout puts them beside the staves.
// roomBesideStaves gives the figure regardless of that flag, which prepareTree needs to recognize
// lines filled under the other setting.
int32_t ScoreLayout::namesRoom(const GrandStaff* system) const
{
    if (!score || !score->pageMode() || !layout || !(layout->pageFlags() & MLayout::kNamesBeside))
        return 0;
    return roomBesideStaves(system);
}

int32_t ScoreLayout::roomBesideStaves(const GrandStaff* system) const
{
    if (!score || !score->context || !layout)
        return 0;
    ScorePainter* painter = scorePainter();
    // A null line counts as the first one and so gets the full names. In later lines a track
    // without a short name, or with an empty one, still uses its full name.
    const bool later = system && tree && system != tree->firstSystem();
    int32_t widest = 0;
    for (int16_t t = 0; painter && t < score->context->trackCount(); ++t) {
        MTrackEvent* track = score->context->trackAt(t);
        const char* name = track ? track->getName() : nullptr;
        CmStr shortName;
        if (later && ScoreStaffAccess(score->context, t).shortName(shortName, false) && shortName.text() &&
            *shortName.text())
            name = shortName.text();
        ScRect box;
        if (name && *name && painter->staffNameBox(score, name, box))
            widest = std::max(widest, box.right - box.left);
    }
    // The names end 6 units left of the braces, which take 5 units left of the lines; one more
    // keeps the longest off the printable edge. Brackets stand further out by their distance.
    const int32_t unit = int32_t(scoreUnit());
    bool brackets = false;
    for (const int32_t word : layout->bracketMask)
        brackets = brackets || word != 0;
    // Distances to the left are negative, so the sign is turned; a bracket standing to the right
    // needs no room. At a unit of 16, names 200 wide with the bracket at -96 need 200 + 192 + 96 =
    // 488.
    const int32_t bracketRoom = brackets ? std::max(0, -int32_t(layout->braceDistances[1])) : 0;
    return widest + 12 * unit + bracketRoom;
}

// Walks the staff headers and the tree's lines in step, giving each header its marker, times,
// position and visibility. New headers are made for further lines while rows are left. The result
// is false just when making them fails; finding no line to place counts as success.
bool ScoreLayout::placeStaves()
{
    const bool page = score->pageMode();
    const float unit = unitF();
    // Page mode builds every line and shows one page: the lines before and after it keep
    // their headers but stay hidden. An auto layout places the lines from its page's start
    // on, past the page's foot, to find where the page is full.
    GrandStaff* system = tree->systemAt(page ? score->rangeStart : score->shownStart);
    GrandStaff* shown = tree->systemAt(score->shownStart);
    if (!system || !shown)
        return true;
    // The page's span, its end excluded. Outside page mode it is opened to both sides, so that no
    // shown line is put off the page.
    const int32_t pageStart = page ? shown->start : INT32_MIN;
    int32_t pageEnd = INT32_MAX;
    if (page && mode == 0)
        systemEnd(pageStart, pageEnd);
    Ymarker* marker = system->firstStaffMarker();
    float y = float(score->pageRect.top - score->paperRect.top);
    // Includes the distance above the page's first line, so its first visible staff must not add
    // its own again. With a top of 100, a line distance of 20 and a unit of 16 that staff stands
    // at 420; a next one at distance 30 stands at 900.
    if (page)
        y += shown->y * unit;
    // Starts out set so that the first visible staff opens a bar group.
    bool pendingGroup = true;
    bool firstOfSystem = true;
    // The page's first staff stands at its line's distance from the page's top.
    bool pageTop = page;
    auto enterSystem = [&] {
        marker = system->firstStaffMarker();
        firstOfSystem = true;
    };
    int32_t rows = 0;
    Voice* previous = nullptr;
    Voice* placedAbove = nullptr; // the last staff placed on the page
    for (Voice* staff = score->firstStaff;;) {
        if (!staff) {
            // The headers ran out: the next line gets headers of its own while the page has room.
            rows += score->staffRowsPerSystem;
            // The tree moves on to its next line together with the headers; the walk ends when
            // lines, rows or the shown range run out.
            system = system->following();
            if (!system || rows >= score->rowsPerPage || system->start >= score->shownEnd)
                return true;
            staff = score->buildStaves(previous);
            if (!staff)
                return false;
            for (Voice* made = staff; made; made = made->nextStaff)
                score->openStaffList(made);
            enterSystem();
        } else if (previous && staff == staff->systemFirst) {
            // A header that is its own line's first opens the next line. The test for a previous
            // header excludes the very first one, whose line is already set.
            system = system->following();
            if (!system || system->start >= score->shownEnd)
                return true;
            enterSystem();
        }
        // Headers that continue a staff share its marker. If the markers run out before the
        // headers, the last one serves for the rest.
        if (!isContinuation(staff) && previous && staff != staff->systemFirst && marker)
            marker = marker->following() ? marker->following() : marker;
        staff->marker = marker;
        staff->flags &= ~uint32_t(0x0002);
        setStaffPosition(staff, *system);
        staff->time = system->start;
        staff->end = system->start + system->length;
        const bool offPage = system->start < pageStart || system->start >= pageEnd;
        const bool hidden =
            offPage || (marker && marker->isHidden() && (page || (score->mode && (score->mode->viewFlags & 0x100))));
        if (hidden)
            staff->flags |= El::kHidden;
        else
            staff->flags &= ~El::kHidden;
        // The position moves for visible staves and once per staff, not per voice. A hidden staff
        // therefore takes no room and its neighbours close up.
        if (!hidden && !isContinuation(staff)) {
            // Below a staff taller than a plain one by what it is taller.
            const float extra = placedAbove ? float(placedAbove->extraStaffHeight()) : 0.0f;
            // On a page at the layout's own distances a name above its staff takes its room.
            const float names = page && mode == 0 && marker ? marker->nameRoom : 0.0f;
            if (!page)
                y += float(defaultStaffDistance) * unit + extra;
            else if (!pageTop)
                y += (marker ? marker->y : float(defaultStaffDistance)) * unit + extra + names;
            pageTop = false;
            placedAbove = staff;
        }
        // A line of another page waits below the paper's foot, out of the page's reach.
        staff->y = offPage ? float(score->paperRect.bottom - score->paperRect.top) : y;
        if (!isContinuation(staff)) {
            const bool asks =
                firstOfSystem || (page && marker && (marker->flags & Ymarker::kGroupStart)) ||
                (score->mode && (score->mode->scoreSwitchWord() & 0x01000000u) && layout &&
                 MLayout::testBit(layout->groupStarts, staff->verticalSlot) && staff->voiceIndex < 4);
            // The request is kept until a visible staff takes it. When the staff that should open
            // a group is hidden, the next visible one opens it instead.
            pendingGroup = pendingGroup || asks;
        }
        if (hidden) {
            staff->flags &= ~uint32_t(Voice::kBarGroupStart);
        } else {
            if (pendingGroup)
                staff->flags |= Voice::kBarGroupStart;
            else
                staff->flags &= ~uint32_t(Voice::kBarGroupStart);
            pendingGroup = false;
        }
        if (!isContinuation(staff))
            firstOfSystem = false;
        previous = staff;
        staff = staff->nextStaff;
    }
}

// Gives a staff and the headers continuing it one common height, the tallest among them, with
// their tops unchanged. Heights of 40 and 56 both become 56.
void ScoreLayout::equalizeStaffHeights(Voice* staff) const
{
    for (Voice* s = staff; s;) {
        Voice* last = s;
        int32_t height = s->bounds.bottom - s->bounds.top;
        while (last->nextStaff && isContinuation(last->nextStaff)) {
            last = last->nextStaff;
            height = std::max(height, last->bounds.bottom - last->bounds.top);
        }
        for (Voice* t = s;; t = t->nextStaff) {
            t->bounds.bottom = t->bounds.top + height;
            if (t == last)
                break;
        }
        s = last->nextStaff;
    }
}

void ScoreLayout::applyBraceGroups() const
{
    // Outside page mode, or without brace groups of the layout's own, the brace flags on the
    // headers stay as they were.
    if (!score->pageMode() || !layout || !(layout->pageFlags() & MLayout::kOwnBraces))
        return;
    constexpr uint32_t kBrace = 0x100;
    bool on = false;
    for (Voice* s = score->firstStaff; s; s = s->nextStaff) {
        // The set holds one bit per staff while slots count two, so slot 6 looks up bit 3 and odd
        // slots start no group.
        if (!isContinuation(s) && s->verticalSlot % 2 == 0 && MLayout::testBit(layout->braceStarts, s->verticalSlot / 2))
            on = true;
        s->flags = on ? s->flags | kBrace : s->flags & ~kBrace;
        // The start stays on until a visible staff has received it, so a hidden first staff passes
        // its brace start to the next visible one.
        if (s->isVisible())
            on = false;
    }
}

// Splits the lines into pages by height, marks each page's first line and counts the pages. With
// resetPositions the page starts get the default top distance; otherwise a distance already stored
// there is kept. It must run again whenever line heights or the lines themselves change.
void ScoreLayout::paginate(bool resetPositions)
{
    GrandStaff* first = tree->firstSystem();
    for (GrandStaff* s = first; s; s = s->following())
        s->flags &= ~uint16_t(GrandStaff::kPageStart);
    pageCount = 0;
    if (!first)
        return;
    auto startPage = [&](GrandStaff& s) {
        s.flags |= GrandStaff::kPageStart;
        // Zero stands for no stored distance; it is what the end of this method leaves in lines
        // that do not start a page.
        if (resetPositions || s.y == 0.0f)
            s.y = float(defaultStaffDistance);
    };
    startPage(*first);
    const float unit = unitF();
    const bool page = score->pageMode();
    // Outside page mode a page is a screen of the window.
    const int32_t available =
        (page ? score->pageRect.bottom - score->pageRect.top : int32_t(score->pageContentHeight)) + 1;
    int32_t pages = 1;
    float running = 0.0f;
    bool firstOnPage = true;
    int32_t pageStartTick = first->start;
    for (GrandStaff* s = first; s;) {
        const bool hidden = allStavesHidden(*s);
        const Ymarker* top = firstVisibleMarker(*s);
        // Below a line on the same page the first staff's name takes its room too.
        const float at = firstOnPage ? s->y * unit
                                     : running + (top ? top->y * unit + (page && mode == 0 ? top->nameRoom : 0.0f) : 0.0f);
        const int32_t height = hidden ? 0 : systemHeight(*s, page);
        // The line must end within the page. If it does not, the loop repeats with the same line
        // as the first on the next page; that flag rules this branch out the second time, so the
        // walk still advances.
        if (!firstOnPage && at + float(height) > float(available)) {
            // The page ends before this line, which starts the next.
            ++pages;
            if (s->start != pageStartTick)
                startPage(*s);
            pageStartTick = s->start;
            firstOnPage = true;
            continue;
        }
        GrandStaff* next = s->following();
        if (firstOnPage && at + float(height) > float(available)) {
            // Too tall even alone: it keeps its page to itself.
            if (next) {
                ++pages;
                startPage(*next);
                pageStartTick = next->start;
            }
            firstOnPage = true;
            s = next;
            continue;
        }
        // Steps back from the line's foot to the position of its last staff, from which the next
        // line's distance is measured. With a line at 320, a height of 1000 and a row of 400 that
        // is 920. A hidden line leaves the position alone.
        if (!hidden)
            running = at + float(height) - float(LayoutMarkerTree::kRowHeight) * unit;
        firstOnPage = false;
        s = next;
    }
    pageCount = pages;
    // Lines inside a page lose their top distance, so one that later becomes a page start begins
    // with the default.
    if (!resetPositions)
        for (GrandStaff* s = first; s; s = s->following())
            if (!s->startsPage())
                s->y = 0.0f;
}

// Shares the line's spare width equally among its bars while the total stays about the same. With
// a header of 60, natural widths of 100, 140 and 100 and a total of 460, each bar gets 20 extra:
// 180, 160 and 120. False, with nothing moved, if the line is empty or a bar is unmeasured.
bool ScoreLayout::justifySystem(GrandStaff& system, bool undoable, bool relayout, bool invalidate)
{
    int32_t count = 0;
    double widths = 0.0;
    double natural = 0.0;
    bool measured = true;
    // The line's first bar holds the line's start (clef, key, time) besides its own.
    const double header = tree ? double(tree->lineHeader) : 0.0;
    LayoutMarkerTree::forEachBar(system, [&](const Xmarker& bar) {
        measured = measured && (bar.flags & Xmarker::kMeasured);
        // A bar that has no width yet counts with its natural one.
        widths += bar.width != 0.0f ? bar.width : bar.naturalWidth;
        natural += bar.naturalWidth + (count == 0 ? header : 0.0);
        ++count;
    });
    if (!measured || count == 0)
        return false;
    const double extra = (widths - natural) / count;
    ScoreFrameState* sink = undoable && score ? score->mode : nullptr;
    double x = 0.0;
    bool first = true;
    LayoutMarkerTree::forEachBar(system, [&](Xmarker& bar) {
        const auto newX = float(x);
        const auto newWidth = float(bar.naturalWidth + (first ? header : 0.0) + extra);
        first = false;
        // Bars already in place are skipped, so the sink is not handed changes that change
        // nothing.
        if (bar.x != newX || bar.width != newWidth)
            tree->moveBar(bar, newX, newWidth, sink);
        // Bars start at whole positions: after a bar of 160.7 at 0 the next one starts at 160.
        x = std::trunc(double(newX) + double(newWidth));
    });
    // Comes before the invalidation, which reads the staves' positions to find the area to redraw.
    if (relayout)
        placeStaves();
    if (invalidate && score && score->mode) {
        // From three staff units above the line's first staff to three below its last.
        Voice* first = nullptr;
        Voice* last = nullptr;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            if (staff->marker && staff->marker->owner == &system) {
                first = first ? first : staff;
                last = staff;
            }
        }
        if (first) {
            const int32_t margin = int32_t(3 * unitF());
            ScRect rect = score->visibleRect;
            rect.top = int32_t(first->y) - margin;
            rect.bottom = int32_t(last->y) + last->bounds.bottom + margin;
            score->mode->invalidate(rect);
        }
        ScMask update;
        update.kind = ScMask::kFull;
        update.from = system.start;
        update.to = system.start + system.length;
        update.score = score;
        score->mode->rebuildRange(update);
    }
    return true;
}

// Counts pages from 1, with 0 for a null line or one not in the tree. The first line opens page 1
// even without a mark.
int32_t ScoreLayout::pageOf(const GrandStaff* system) const
{
    int32_t page = 0;
    for (GrandStaff* s = tree ? tree->firstSystem() : nullptr; s; s = s->following()) {
        if (s->startsPage() || page == 0)
            ++page;
        if (s == system)
            return page;
    }
    return 0;
}

// Counts pages from 0, so a result of pageOf has to be lowered by one before it is used here. For
// a page that does not exist both ends are set to the range start.
bool ScoreLayout::pageRange(int32_t page, int32_t& start, int32_t& end) const
{
    int32_t index = -1;
    start = end = score ? score->rangeStart : 0;
    for (GrandStaff* s = tree ? tree->firstSystem() : nullptr; s; s = s->following()) {
        if (s->startsPage() || index < 0)
            ++index;
        if (index == page) {
            start = s->start;
            systemEnd(start, end);
            return true;
        }
    }
    return false;
}

// Fits the score's range to whole bars, brings the tree to the same number of bars and moves the
// shown start to the bar holding the tick. The range is settled first, since the filling and the
// bar counts rely on it.
void ScoreLayout::updateRange(int32_t tick)
{
    ScTimeMap& bars = score->barMap;
    int32_t from = score->context ? score->context->rangeStart : score->rangeStart;
    int32_t to = score->context ? score->context->rangeEnd : score->rangeEnd;
    if (from > to) {
        // No parts: the range stays.
        from = score->rangeStart;
        to = score->rangeEnd;
    }
    score->rangeStart = bars.getBarStart(from);
    int32_t length = 0;
    // The end is exclusive, so the tick before it finds the last bar. With bars of 1920 and an end
    // of 7680, tick 7679 falls in the bar at 5760; if the old end was 7680 too, the new one is
    // 5760 + 1920 = 7680.
    const int32_t last = bars.getBarStart(std::max(to - 1, from), &length);
    // The last bar's end; its start when that bar began at or after the old end.
    score->rangeEnd = std::max(last < score->rangeEnd ? last + std::max<int32_t>(length, 1) : last, score->rangeStart);
    fillFrom(score->rangeStart);
    syncTree();
    const int32_t wanted = score->countBars(score->rangeStart, score->rangeEnd);
    if (wanted > tree->barCount())
        tree->extendTo(*score, score->rangeEnd, defaultBarsPerLine, float(defaultStaffDistance));
    else if (wanted < tree->barCount())
        tree->truncateAt(*score, score->rangeEnd);
    // The tick is held inside the range, at most one before its end. The inner maximum keeps the
    // upper limit from falling below the lower one for an empty range, which std::clamp does not
    // allow.
    const int32_t start = bars.getBarStart(std::clamp(tick, score->rangeStart, std::max(score->rangeEnd - 1, score->rangeStart)));
    if (score->pageMode())
        paginate(false);
    fillFrom(start);
    score->shownStart = start;
}

// Goes from the line at the tick to the next page start, or to the last line. The line at the tick
// is always included, though it usually carries a page mark itself. The result counts staff rows:
// three lines of four rows give 12. Without a line it is 0 and the end is the tick.
int16_t ScoreLayout::systemEnd(int32_t tick, int32_t& end) const
{
    GrandStaff* s = tree->systemAt(tick);
    end = tick;
    int16_t count = 0;
    for (; s; s = s->following()) {
        if (count > 0 && s->startsPage())
            break;
        end = s->start + s->length;
        ++count;
    }
    return int16_t(count * score->staffRowsPerSystem);
}

int16_t ScoreLayout::linesPerPage(int32_t lineHeight) const
{
    const int32_t gap = score->pageMode() ? betweenStaves : std::max<int32_t>(betweenStaves, 40 * score->unitCopy);
    // At least 1, to keep the division below valid. A height of 3000 with lines of 500 and gaps of
    // 100 gives 5 lines before the limits apply.
    const int32_t step = std::max(lineHeight + gap, 1);
    return int16_t(std::clamp<int32_t>(score->pageContentHeight / step, kMinLinesPerPage, kMaxLinesPerPage));
}

// Guesses how far a page reaches from an assumed line height and bar count, since the page marks
// cannot be used while an auto layout is still moving bars.
int16_t ScoreLayout::estimatePageEnd(int32_t tick, int32_t& end) const
{
    const float unit = unitF();
    int32_t barsPerLine = 0, height = 0;
    if (mode == 2) {
        barsPerLine = 1;
        height = int32_t(float(LayoutMarkerTree::kRowHeight) * unit * float(rowsPerSystemEstimate()));
    } else if (mode == 0 || mode == 1) {
        barsPerLine = std::max<int32_t>(maxBarsPerSystem(), defaultBarsPerLine);
        height = tree && tree->firstSystem() ? systemHeight(*tree->firstSystem(), false) : 0;
    } else {
        barsPerLine = maxBarsPerSystem();
        height = int32_t(float(LayoutMarkerTree::kRowHeight) * unit * float(rowsPerSystemEstimate()));
    }
    const int16_t lines = linesPerPage(height);
    const int32_t bars = mode == 2 ? barsInSystems(tick, lines) : lines * barsPerLine;
    end = tick;
    // Goes bar by bar because lengths can differ. Five lines of four bars at 1920 each reach 38400
    // ticks on, but not past the range end. The minimum of 1 makes each step advance.
    for (int32_t i = 0; i < bars && end < score->rangeEnd; ++i)
        end += std::max<int32_t>(score->barMap.getBarLength(end), 1);
    end = std::min(end, score->rangeEnd);
    return int16_t(lines * score->staffRowsPerSystem);
}

// The fewest visible staves found in a line, but no less than a third of the first line's staves:
// with 12 staves and a line showing 2, the estimate is 4. Without lines it is 1.
int16_t ScoreLayout::rowsPerSystemEstimate() const
{
    int32_t fewest = INT32_MAX;
    for (GrandStaff* s = tree ? tree->firstSystem() : nullptr; s; s = s->following()) {
        int32_t visible = 0;
        for (Ymarker* m = s->firstStaffMarker(); m; m = m->following())
            visible += m->isHidden() ? 0 : 1;
        fewest = std::min(fewest, visible);
    }
    const int32_t firstCount = tree && tree->firstSystem() ? tree->firstSystem()->staffCount() : 0;
    const int32_t third = firstCount == 0 ? 1 : firstCount / 3;
    return int16_t(std::max(fewest == INT32_MAX ? 0 : fewest, third));
}

int32_t ScoreLayout::maxBarsPerSystem() const
{
    int32_t most = 0;
    for (GrandStaff* s = tree ? tree->firstSystem() : nullptr; s; s = s->following())
        most = std::max(most, s->barCount);
    return most;
}

// If fewer lines follow than asked for, the sum covers those that exist.
int32_t ScoreLayout::barsInSystems(int32_t tick, int32_t count) const
{
    int32_t sum = 0;
    for (GrandStaff* s = tree->systemAt(tick); s && count > 0; s = s->following(), --count)
        sum += s->barCount;
    return sum;
}

// Gives the index back if no marker of the first line has it, else -1. The first line stands for
// all, as syncStaves gives the lines the same staves.
int16_t ScoreLayout::unusedStaffIndex(int16_t index) const
{
    const GrandStaff* first = tree ? tree->firstSystem() : nullptr;
    for (Ymarker* m = first ? first->firstStaffMarker() : nullptr; m; m = m->following())
        if (m->staffIndex == index)
            return -1;
    return index;
}

// Adds markers for staves the score has gained or removes those it has lost, then paginates, as
// both alter line heights. Additions start at the given line, removals go through all lines.
// Returns the first line, or null for an empty tree.
GrandStaff* ScoreLayout::syncStaves(GrandStaff* from)
{
    GrandStaff* first = tree->firstSystem();
    if (!first)
        return nullptr;
    const std::vector<int16_t> numbers = scoreStaffNumbers(*score);
    const int32_t used = int32_t(numbers.size());
    if (used > first->staffCount()) {
        // At most 256 staff numbers are collected.
        constexpr size_t kMaxMissing = 256;
        // Collected before any marker is added, because the check looks at the first line, which
        // the loop below changes.
        std::vector<int16_t> missing;
        for (const int16_t n : numbers)
            if (unusedStaffIndex(n) >= 0 && missing.size() < kMaxMissing)
                missing.push_back(n);
        for (GrandStaff* s = from ? from : first; s; s = s->following()) {
            for (const int16_t n : missing) {
                auto* marker = new Ymarker(s);
                marker->y = float(defaultStaffDistance);
                marker->staffIndex = n;
                s->staves.addLast(marker);
            }
            // The new markers were appended at the end, while placeStaves needs the markers in the
            // order of the headers.
            LayoutMarkerTree::sortStaves(*s);
        }
    } else if (used < first->staffCount()) {
        for (GrandStaff* s = first; s; s = s->following())
            for (Ymarker* m = s->firstStaffMarker(); m;) {
                // Read before the unlinking, which takes the marker out of the chain.
                Ymarker* following = m->following();
                if (std::find(numbers.begin(), numbers.end(), m->staffIndex) == numbers.end())
                    s->staves.unlink(m);
                m = following;
            }
    }
    paginate(false);
    return first;
}

void ScoreLayout::syncTree() { tree->syncWithBars(*score); }

bool ScoreLayout::relayoutStaves(bool fitToWidth, const BarMeasurer& measure)
{
    // In page mode the bars already have their widths from the stored lines, so placing the staves
    // is enough; modes 1 and 4 are the exceptions and go on to measure and fill. Outside page mode
    // this is done in any mode.
    if (score->pageMode() && mode != 1 && mode != 4)
        return placeStaves();
    layoutFromCurrent(score->firstStaff, fitToWidth, measure);
    return placeStaves();
}

} // namespace lumetra
