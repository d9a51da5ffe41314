/*
 * Shows a project marker's name above a staff and lets the user retype it there. The element holds
 * its own counted reference to the marker and reads the name from it at each request, so box,
 * drawing and editor start from the same text. The same visibility test and the same origin serve
 * the box and the drawing. An edit goes through a request object with its own reference to the
 * marker, which sends the rename as an undoable command between two screen updates.
 */
#include "score/symbols/MarkerEvent.h"

#include "model/MEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreTextEntry.h"
#include "score/model/Voice.h"
#include "score/symbols/SymbolPlacement.h"

namespace lumetra {

MarkerEvent::MarkerEvent(MEvent* marker) : marker_(marker)
{
    if (marker_)
        marker_->retain();
}

// A copy takes a second reference, since each element's destructor releases one; without it,
// destroying a clone would drop a reference the clone never took.
MarkerEvent::MarkerEvent(const MarkerEvent& other) : SysName(other), value(other.value), marker_(other.marker_)
{
    if (marker_)
        marker_->retain();
}

MarkerEvent::~MarkerEvent()
{
    if (marker_)
        marker_->release();
}

bool MarkerEvent::accept(ElVisitor& visitor) { return visitor.visitMarkerEvent(this); }

std::string MarkerEvent::getName() const
{
    const char* name = marker_ ? marker_->getName() : nullptr;
    return name ? name : "";
}

int16_t MarkerEvent::getLabelY() const
{
    Voice* staff = const_cast<MarkerEvent*>(this)->getStaff();
    return int16_t(-22 * symbols::staffSize(staff));
}

bool MarkerEvent::shown()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    // Hidden without a staff, a score or a mode, because the filter mask is read from the mode.
    return score && score->mode && ((uint16_t(score->mode->statusFlags()) >> kFilterBit) & 1u) != 0;
}

ScPoint MarkerEvent::textOrigin()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!staff || !score)
        return {};
    // Multiplied before the division, so small sizes aren't rounded away: at 50 percent the name
    // stands 8 units above instead of 16.
    const int32_t above = -16 * int32_t(scoreUnit()) * score->sizePercent / 100;
    return {symbols::tickX(*staff, time) + int32_t(coord.x), above + int32_t(coord.y)};
}

uint16_t MarkerEvent::getBounds(ScRect& out, int16_t mode)
{
    const std::string name = getName();
    ScorePainter* painter = scorePainter();
    // The order matters: shown() is true only when staff and score exist, which is what lets the
    // next line follow getStaff()->score untested.
    if (name.empty() || !painter || !shown() ||
        !painter->textStyleBox(getStaff()->score, kTextStyle, name.c_str(), out))
        return 0;
    // Mode 0 leaves the box relative to the start of the text.
    if (mode > 0) {
        const ScPoint at = textOrigin();
        out.offset(at.x, at.y);
    }
    return 2;
}

void MarkerEvent::draw(const ScRect&)
{
    const std::string name = getName();
    ScorePainter* painter = scorePainter();
    if (name.empty() || !painter || !shown())
        return;
    const ScPoint at = textOrigin();
    painter->drawTextStyle(getStaff()->score, kTextStyle, name.c_str(), at.x, at.y);
}

namespace {

constexpr int16_t kEditInPlace = 9;

// The typed name goes to the marker as one undoable step.
class MarkerNameRequest : public TextEntryRequest {
public:
    // Takes no null: the marker is used at once, and handleAction has ruled null out before.
    explicit MarkerNameRequest(MEvent* marker) : marker_(marker) { marker_->retain(); }
    ~MarkerNameRequest() override { marker_->release(); }
    void textChanged(Score& score, bool) override
    {
        if (!score.mode)
            return;
        const char* typed = style.text.text();
        MRenameCommand* command = MRenameCommand::undoable(marker_, typed ? typed : "");
        ScMask update;
        update.kind = ScMask::kMoved;
        update.score = &score;
        update.from = score.shownStart;
        update.to = score.shownEnd;
        // The mask covers each staff in the chain from the first one, over the shown time range,
        // and is posted both before and after the rename.
        for (Voice* s = score.firstStaff; s; s = s->nextStaff)
            update.setStaff(s->trackIndex);
        score.mode->postUpdate(update);
        score.mode->performCommand(command, "Rename Marker");
        score.mode->postUpdate(update);
        score.processUpdates();
    }

private:
    MEvent* marker_;
};

} // namespace

intptr_t MarkerEvent::handleAction(ScoreAction& action)
{
    Voice* staff = getStaff();
    Score* score = action.score ? action.score : staff ? staff->score : nullptr;
    if (action.code != kEditInPlace || !staff || !score || !marker_)
        return 0;
    ScRect box;
    // Mode 1 is needed because the editor's rectangle comes from this box. A hidden or nameless
    // marker gives no box, so no editor opens.
    if (!getBounds(box, 1))
        return 0;
    auto* request = new MarkerNameRequest(marker_);
    if (ScorePainter* painter = scorePainter())
        painter->textStyleOf(kTextStyle, request->style);
    request->style.text = getName().c_str();
    const bool opened = beginTextEntry(*score, request, staff->rectToDevice(box), kTextEntryPlain);
    // Gives up the reference held since creation, whether or not the editor opened; the request
    // must not be used after this.
    request->release();
    return opened ? reinterpret_cast<intptr_t>(this) : 0;
}

} // namespace lumetra
