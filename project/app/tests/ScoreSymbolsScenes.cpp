/*
 * Finds the notes, marks and pedal events that a scene checks, and turns a note's drawn rectangle
 * into points to click. The lookups walk a part's event list or the score's chain of staffs and
 * their elements, and answer an empty list, -1 or null when nothing matches. The point functions
 * work in the view's own pixels and convert to the screen through localToGlobal; besideStaff takes
 * its x from nearHead and its y from the staff's lines.
 */
#include "project/app/tests/ScoreSymbolsScenes.h"

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/ScGrafic.h"

#include <gtest/gtest.h>

namespace lumetra::testing {

std::vector<MEvent*> noteEventsOf(MMidiPartEvent* part)
{
    std::vector<MEvent*> notes;
    for (int32_t i = 0; part && i < part->getNode()->getEventCount(); ++i)
        if (auto* note = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(i)))
            notes.push_back(note);
    return notes;
}

raster::Point nearHead(ScoreFrame* frame, Note* note, int32_t steps, int32_t dx)
{
    EXPECT_NE(note, nullptr);
    if (!note)
        return raster::pt(0, 0);
    // The default dx is a marker, not an offset: for a head 12 wide at left 100 it gives x 106,
    // while dx 0 gives 100. The y is the head's middle in both cases.
    const URect head = UScoreView::noteRect(note);
    UPoint at(dx == kHeadCentre ? head.left + head.getWidth() / 2 : head.left + dx, head.top + head.getHeight() / 2);
    frame->getView()->localToGlobal(at);
    Voice* staff = note->getStaff();
    // Subtracting the place of staff y 0 leaves the height of one step in whole pixels, without
    // the staff's own offset.
    const int32_t step = staff->staffToDeviceY(staff->stepHeight) - staff->staffToDeviceY(0);
    return raster::pt(at.x, at.y + steps * step);
}

raster::Point besideStaff(ScoreFrame* frame, Note* note, int32_t steps, int32_t dx)
{
    EXPECT_NE(note, nullptr);
    if (!note)
        return raster::pt(0, 0);
    const raster::Point head = nearHead(frame, note, 0, dx);
    Voice* staff = note->getStaff();
    int32_t bottom = 0;
    const int32_t top = staff->staffTop(bottom);
    // Step 0 is the bottom line itself and -1 is one step over the top line. The steps are
    // multiplied in staff units before the conversion, so rounding doesn't add up. Only the y of
    // this point is used.
    UPoint at(0, staff->staffToDeviceY(steps >= 0 ? bottom + steps * staff->stepHeight : top + steps * staff->stepHeight));
    frame->getView()->localToGlobal(at);
    return raster::pt(head.h, at.y);
}

// Staffs are searched one after another, so a mark at tick 960 on the first staff wins over one at
// tick 0 on the second.
int32_t markTick(ScoreFrame* frame, int16_t character)
{
    Score* score = frame ? frame->getScore() : nullptr;
    // The kind is tested before the static_cast, which relies on it. The glyph is turned into its
    // character first, so callers pass 64 for the accent, not 8724.
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElScGrafic && !e->isHidden() &&
                GraphicGlyphs::character(static_cast<ScGrafic*>(e)->getGraficData()->glyph) == character)
                return e->time;
    return -1;
}

ScArpeggio* shownArpeggio(ScoreFrame* frame)
{
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* arpeggio = dynamic_cast<ScArpeggio*>(e); arpeggio && !e->isHidden())
                return arpeggio;
    return nullptr;
}

// Events keep the order of the part's node; controllers with another number are left out.
std::vector<std::pair<int32_t, int32_t>> pedalEvents(MMidiPartEvent* part)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; part && i < part->getNode()->getEventCount(); ++i)
        if (auto* c = dynamic_cast<MMidiController*>(part->getNode()->getEvent(i));
            c && c->getData1() == DamperPedal::kController)
            out.emplace_back(int32_t(c->getStart()), c->getValue());
    return out;
}

} // namespace lumetra::testing
