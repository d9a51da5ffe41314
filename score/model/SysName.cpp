/*
 * Shows a staff's name beside or above its staff, lets it be edited in place and repeats it on
 * later systems. Measuring, drawing and editing take their text from shownText, which picks the
 * short or the full track name, so the three agree. In page mode with names beside the staves, a
 * name can be split at separators into up to three parts: placeName sizes a box for them and draw
 * distributes them in the bounds it is given. Typed text returns through StaffNameRequest, which
 * changes the track by a command.
 */
#include "score/elements/SysName.h"

#include "score/layout/MLayout.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/ScoreTextEntry.h"
#include "model/commands/MAttributeCommand.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"

#include <algorithm>

namespace lumetra {

bool SysName::accept(ElVisitor& visitor) { return visitor.visitSysName(this); }

std::string SysName::getText()
{
    Voice* staff = getStaff();
    return staff ? std::string(ScoreStaffAccess(*staff).trackName()) : std::string();
}

// A mode of 0 or less only measures the text about its origin; a positive mode also moves the box
// to its place. The result is 0 when there is no name, painter or box, and 2 otherwise.
uint16_t SysName::getBounds(ScRect& out, int16_t mode)
{
    const std::string name = shownText();
    Voice* staff = getStaff();
    ScorePainter* painter = scorePainter();
    if (name.empty() || !painter || !painter->staffNameBox(staff ? staff->score : nullptr, name.c_str(), out))
        return 0;
    if (mode > 0)
        placeName(out, mode);
    return 2;
}

namespace {

// The lower staff of a split track's upper staff in its system; null for any other.
Voice* splitPartner(const Voice& staff)
{
    // Upper staves have even slots and their partner the next odd one, so slot 4 looks for slot 5
    // and slot 5 finds nothing.
    if (staff.verticalSlot % 2 != 0)
        return nullptr;
    for (Voice* s = staff.nextStaff; s && s->trackIndex == staff.trackIndex; s = s->nextStaff) {
        if (s->verticalSlot == staff.verticalSlot + 1)
            return s;
        if (s == s->systemLast)
            break;
    }
    return nullptr;
}

// The names stand beside the staves by the display option or by the page's layout.
bool namesBeside(const Score& score)
{
    const MLayout* layout = score.layout.layout;
    return (score.displayOptions & SysName::kSplitNames) || (layout && (layout->pageFlags() & MLayout::kNamesBeside));
}

} // namespace

// The first system keeps the full name. On later ones an empty or absent short name gives false,
// so shownText falls back to the full name there too.
bool SysName::showsShortName()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!score || !score->pageMode() || !namesBeside(*score) || !staff->systemFirst ||
        staff->systemFirst == score->firstStaff)
        return false;
    CmStr text;
    return ScoreStaffAccess(*staff).shortName(text, false) && text.text() && *text.text();
}

std::string SysName::shownText()
{
    Voice* staff = getStaff();
    CmStr text;
    if (staff && showsShortName() && ScoreStaffAccess(*staff).shortName(text, false) && text.text())
        return text.text();
    return getText();
}

// Expects box as measured about the text's origin and shifts it. Names beside the staves are
// centred on the staff, or on both staves of a split track; all others stand above the staff.
void SysName::placeName(ScRect& box, int16_t mode)
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    const ScDimInfo* dims = staff && staff->dims ? staff->dims : ScDimInfo::current();
    const int32_t u = dims->dims[ScDimInfo::kSpaceUnit];
    if (!staff || !score || !score->pageMode() || !namesBeside(*score)) {
        // Two spaces right of the line start and 22 above the staff's top line, moved by the
        // score's offsets.
        float dx = 0.0f, dy = 0.0f;
        if (score) {
            // The shown page starts at its first system's tick.
            const bool firstSystem = !score->pageMode() || !staff || !staff->systemFirst ||
                                     staff->systemFirst == score->firstStaff ||
                                     ((score->displayOptions & kPageFirstOffsets) &&
                                      staff->systemFirst->time == score->shownStart);
            // The array holds two x and y pairs, the first for the first system and the second for
            // later ones. They scale with the score's size: an offset of 30 at 50 percent moves
            // the name by 15.
            const int16_t* pair = score->staffNameOffsets + (firstSystem ? 0 : 2);
            dx = float(pair[0] * score->sizePercent / 100);
            dy = float(pair[1] * score->sizePercent / 100);
        }
        // Above, the name keeps its distance in the unit its staff's lines are drawn at (the
        // staff's step over its line space, which follows the staff's size).
        int32_t above = u;
        if (staff && staff->stepHeight > 0)
            above = std::max<int32_t>(1, staff->stepHeight / ScoreStaffAccess(*staff).size().shownLinespace());
        box.offset(int32_t(x + coord.x + float(2 * u) + dx), int32_t(coord.y + dy - float(22 * above)));
        return;
    }
    // Beside the staves, left of the system's braces.
    const int32_t braces = braceLeftEdge(staff);
    const int32_t unit = int32_t(scoreUnit());
    int32_t bottom = 0;
    staff->staffTop(bottom);
    Voice* partner = splitPartner(*staff);
    // Mode 2, a single staff or a missing partner treats the name as one block as high as its
    // text.
    const bool single = mode == 2 || polyphonicOf(*staff).countStaves() <= 1 || !partner;
    std::string parts[3];
    if (!single) {
        const int separators = splitStaffName(shownText(), parts);
        ScorePainter* painter = scorePainter();
        int32_t widths[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            ScRect r;
            if (painter && !parts[i].empty() && painter->staffNameBox(score, parts[i].c_str(), r)) {
                widths[i] = r.right - r.left;
                if (i == 0)
                    box = r;
            }
        }
        // Part 1 shares its row with part 2 or part 3, so the box takes the wider pair: widths of
        // 40, 10 and 25 give 50 first and then 65.
        if (separators >= 1)
            box.right = box.left + widths[0] + widths[1];
        if (separators == 2 && widths[0] + widths[2] > box.right - box.left)
            box.right = box.left + widths[0] + widths[2];
        int32_t partnerBottom = 0;
        partner->staffTop(partnerBottom);
        // Measured from this staff's top line: a lower staff 80 further down with its bottom at 32
        // gives 112, so the centring below spans both staves.
        bottom = partnerBottom + int32_t(partner->y) - int32_t(staff->y);
    }
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    // A box starting at 0 ends 6 units left of the braces. Subtracting box.top centres the text
    // itself, not its origin: a bottom of 32, a height of 12 and a top of -10 shift it by 16 - 6 +
    // 10 = 20, so it runs from 10 to 22.
    box.offset(int32_t(coord.x + float(braces) - float(w + 6 * unit)),
               int32_t(coord.y + float(bottom / 2) - float(h / 2) - float(box.top)));
    if (!single) {
        if (!parts[1].empty())
            box.top = int32_t(coord.y) + 3 * u;
        if (!parts[2].empty())
            box.bottom = int32_t(coord.y) + bottom - 3 * u;
    }
}

namespace {

constexpr int16_t kCondensed = 0x20;
constexpr int16_t kEditInPlace = 9;

// The typed name of a staff goes to its track; the name elements of the track's staves are
// redrawn before and after.
class StaffNameRequest : public TextEntryRequest {
public:
    // With `shortName` the text is the staff's short name (shown on the later systems).
    StaffNameRequest(int16_t trackIndex, bool shortName) : trackIndex_(trackIndex), shortName_(shortName) {}
    // The request keeps the track's index and no staff pointer, so the staff is looked up afresh
    // when the text arrives. If the track has no staff any more, or no command comes back, nothing
    // is changed or redrawn.
    void textChanged(Score& score, bool) override
    {
        Voice* staff = nullptr;
        for (Voice* s = score.firstStaff; s && !staff; s = s->nextStaff)
            if (s->trackIndex == trackIndex_)
                staff = s;
        if (!staff || !score.mode)
            return;
        const ScoreStaffAccess access(*staff);
        MCommand* command = shortName_ ? static_cast<MCommand*>(access.setShortName(style.text.text()))
                                       : static_cast<MCommand*>(access.setTrackName(style.text.text()));
        if (!command)
            return;
        ScMask update;
        update.kind = ScMask::kMoved;
        update.score = &score;
        update.setStaff(trackIndex_);
        update.from = score.shownStart;
        update.to = score.shownEnd;
        // Posted on both sides of the command so that the area of the old name and that of the new
        // one are covered; processUpdates has to follow both.
        score.mode->postUpdate(update);
        score.mode->performCommand(command, shortName_ ? "Short Name" : "Rename");
        score.mode->postUpdate(update);
        score.processUpdates();
    }

private:
    int16_t trackIndex_;
    bool shortName_;
};

} // namespace

intptr_t SysName::handleAction(ScoreAction& action)
{
    Voice* staff = getStaff();
    Score* score = action.score ? action.score : staff ? staff->score : nullptr;
    if (action.code != kEditInPlace || !staff || !score)
        return 0;
    ScRect box;
    // A name that is empty or can't be measured has no box, and then no entry opens.
    if (!getBounds(box, 1))
        return 0;
    // Whether the short name is meant is settled now, so the typed text goes to the name that was
    // showing when the entry opened.
    auto* request = new StaffNameRequest(staff->trackIndex, showsShortName());
    if (ScorePainter* painter = scorePainter())
        painter->textStyleOf(kTextStyle, request->style);
    request->style.style = int16_t(request->style.style | kCondensed);
    request->style.text = shownText().c_str();
    const bool opened = beginTextEntry(*score, request, staff->rectToDevice(box), kTextEntryPlain);
    request->release();
    return opened ? reinterpret_cast<intptr_t>(this) : 0;
}

uint16_t SysName::supports(int16_t code)
{
    switch (code) {
    case 0: case 3: case 6: case 7: case 11: case 14: return 1;
    default: return 0;
    }
}

bool SysName::splitsName()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    // A score is found only through a staff, so the staff is known to exist once the test gets as
    // far as polyphonicOf.
    return score && score->pageMode() && namesBeside(*score) &&
           polyphonicOf(*staff).getMode() != Polyphonic::kSingle;
}

void SysName::draw(const ScRect& bounds)
{
    const std::string name = shownText();
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    ScorePainter* painter = scorePainter();
    if (!painter || name.empty())
        return;
    if (!splitsName()) {
        painter->drawStaffName(score, name.c_str(), bounds);
        return;
    }
    // Part 2 at the top right, part 3 (on two staves) at the bottom right, part 1 in what is
    // left, centred between them when both are there.
    std::string parts[3];
    splitStaffName(name, parts);
    ScRect r = bounds;
    int32_t lastHeight = -1;
    auto measure = [&](const std::string& text, int32_t& w, int32_t& h) {
        ScRect box;
        w = h = 0;
        if (painter->staffNameBox(score, text.c_str(), box)) {
            w = box.right - box.left;
            h = box.bottom - box.top;
        }
    };
    if (!parts[1].empty()) {
        int32_t w = 0, h = 0;
        measure(parts[1], w, h);
        painter->drawStaffName(score, parts[1].c_str(), ScRect{r.right - w, r.top, r.right, r.top + h});
        // Part 1 gets the row opposite the part beside it. In bounds from 0 to 100 with rows of
        // 10, part 2 takes 0 to 10 and leaves part 1 90 to 100; with part 3 alone, part 1 gets the
        // top row instead.
        r.top = r.bottom - h;
        lastHeight = h;
    }
    if (!parts[2].empty() && polyphonicOf(*staff).countStaves() > 1) {
        int32_t w = 0, h = 0;
        measure(parts[2], w, h);
        painter->drawStaffName(score, parts[2].c_str(), ScRect{r.right - w, r.bottom - h, r.right, r.bottom});
        r.bottom = r.top + h;
        lastHeight = h;
    }
    if (!parts[1].empty() && !parts[2].empty() && lastHeight >= 0) {
        // With both parts filled the row goes to the middle of the full bounds: 0 to 100 and a
        // height of 10 give 45 to 55.
        const int32_t top = bounds.top + (bounds.bottom - bounds.top - lastHeight) / 2;
        r = ScRect{bounds.left, top, bounds.right, top + lastHeight};
    }
    painter->drawStaffName(score, parts[0].c_str(), r);
}

void SysName::continueOnSystem(const ScSystemContext& context)
{
    if (!context.next || !context.line)
        return;
    // The staves laid out again keep the copy they have.
    for (El* e = context.next->next; e && !e->isListEnd() && e->time == context.next->time; e = e->next)
        if (e->isKind(kElSysName))
            return;
    // A made copy (dropped with the lines), at this line's end: the next line's start.
    auto* copy = new SysName();
    copy->flags |= kPurge;
    // continueOnSystems visits lines in order and gathers a line's elements when it reaches it, so
    // this copy is asked in its turn and carries the name on to the system after.
    copy->insertAt(context.next, context.line->end, true);
    copy->attach(context.next);
}

// Returns the number of separators used, at most 2. A single '@' anywhere makes commas ordinary
// text, so "A,B@C" gives "A,B" and "C". Spaces are kept, and a third separator stays in the last
// part: "a,b,c,d" ends with "c,d". Without a separator the whole name is part 1.
int splitStaffName(const std::string& name, std::string parts[3])
{
    const char separator = name.find('@') != std::string::npos ? '@' : ',';
    parts[0] = name;
    parts[1].clear();
    parts[2].clear();
    const size_t first = name.find(separator);
    if (first == std::string::npos)
        return 0;
    parts[0] = name.substr(0, first);
    const size_t second = name.find(separator, first + 1);
    if (second == std::string::npos) {
        parts[1] = name.substr(first + 1);
        return 1;
    }
    parts[1] = name.substr(first + 1, second - first - 1);
    parts[2] = name.substr(second + 1);
    return 2;
}

bool layoutNamesStaff(const Score& score, const Voice& staff)
{
    const MLayout* layout = score.layout.layout;
    // Both staves of a pair share one bit, so slots 4 and 5 test bit 2.
    return layout && MLayout::testBit(layout->namedStaves, staff.verticalSlot / 2);
}

} // namespace lumetra
