/*
 * Builds a part with five notes, constant tempo and signature maps and a musical time scale, and
 * shows them through two views. The constructor makes the model, contexts and scale; show() then
 * hangs a note display and a velocity lane on them, so viewer and lane stay null until it runs.
 * Both the display and the tests place notes through noteRect, so they agree on the geometry. The
 * destructor releases the contexts, root, scale and maps and leaves the views to the window.
 */
#include "editors/midi/tests/MidiViewerScene.h"

#include <algorithm>

#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "transport/TConstantMaps.h"
#include "transport/TTime.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra::testing {

namespace {

// A note display whose notes are filled rows; snapping is always on.
class SceneViewer : public PMidiViewer {
public:
    using PMidiViewer::PMidiViewer;
    bool isSnapOn() const override { return true; }
    bool yToValue(int32_t y, int32_t& value) const override
    {
        // Integer division gives all four pixels of a row the same key: y 16 to 19 is 100 - 4 =
        // 96. It rounds towards zero, so y -1 would also give key 100; the result false marks that
        // case.
        value = kTopKey - y / kNoteRow;
        return y >= 0;
    }
    bool valueToY(int32_t value, int32_t& y) const override
    {
        y = (kTopKey - value) * kNoteRow;
        return true;
    }
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay*) override
    {
        auto* note = dynamic_cast<MMidiNote*>(event);
        if (!note || !context)
            return false;
        rect = noteRect(*this, *note, *context);
        return true;
    }
    void drawEvent(MEvent*, MEditContext*, UDrawDevice& port, const URect& eventRect, const URect&, const URect&,
                   const MEventDisplay*) override
    {
        // The fill is the same for every velocity. NoteViewerRule paints its notes with this brush
        // too, so the two must change together.
        port.setBrush(UBrush(13));
        port.fillRect(eventRect);
    }
};

} // namespace

// The rectangle is in the viewer's own coordinates; a caller that draws in the window adds the
// viewer frame's left and top.
URect noteRect(const PMidiViewer& viewer, const MMidiNote& note, const MEditContext& context)
{
    int32_t x1 = 0, x2 = 0, y = 0;
    PTimeScale* scale = viewer.getTimeScale();
    scale->timeToPixel(TTime(gSecondsDomain, context.eventStartToGlobal(&note)), x1);
    scale->timeToPixel(TTime(gSecondsDomain, context.eventEndToGlobal(&note)), x2);
    viewer.valueToY(note.getKey(), y);
    // A note too short for the scale still gets one pixel of width. Key 96 fills rows (100 - 96) *
    // 4 = 16 up to 20.
    return URect(x1, y, std::max(x2, x1 + 1), y + kNoteRow);
}

MidiViewerScene::MidiViewerScene()
{
    tempo = new TConstantTempoMap(120.0f);
    signatures = new TConstantSignatureMap(4, 4);
    rootNode = new MListNode("root");
    root = new MRoot(nullptr, "root");
    root->setNode(rootNode);
    // The node is used further on, so from here it lives by the root's hold on it.
    rootNode->release();
    rootNode->setRoot(root);
    root->setLength(600.0);
    rootContext = new MEditContext(root, rootNode);
    part = new MMidiPartEvent("Riff", TTimeDomain());
    part->setLength(60.0);
    rootNode->addEvent(part);
    partContext = new MEditContext(rootContext, part);
    // Start (s), length (s), key, velocity: at 120 bpm a quarter is 0.5 s, 24 pixels.
    const struct {
        double start, length;
        int32_t key, velocity;
    } placed[] = {{0.0, 0.5, 96, 127}, {0.5, 0.25, 93, 100}, {1.25, 1.0, 88, 64}, {2.0, 0.125, 72, 30},
                  {3.1, 2.0, 65, 1}};
    // The order matters to the tests: they take notes[0] as the loudest, velocity 127, and
    // notes[4] as the softest, velocity 1.
    for (const auto& p : placed) {
        auto* note = new MMidiNote(p.key, p.velocity);
        note->setStart(p.start);
        note->setLength(p.length);
        part->getNode()->addEvent(note);
        notes.push_back(note);
    }
    scale = new PTimeScale(nullptr);
    scale->setMaps(tempo, signatures);
    scale->setBarsBeatsLinear(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    scale->setResolution(kTicksPerPixel);
    scale->setOrigin(TTime(scale->getDomain(), 0.0));
}

void MidiViewerScene::show(UView* window)
{
    viewer = new SceneViewer(kNoteViewerFrame, partContext, nullptr);
    viewer->setTimeScale(scale);
    viewer->addContext(partContext);
    window->addChild(viewer);
    // The lane is built on the viewer, so the viewer has to exist first.
    lane = new PMidiControllerView(viewer);
    lane->setFrame(kVelocityLaneFrame, false);
    lane->setTimeScale(scale);
    lane->addContext(partContext);
    window->addChild(lane);
}

MidiViewerScene::~MidiViewerScene()
{
    // The window owns the views (which hold their contexts); the scene lets go of its own.
    partContext->release();
    rootContext->release();
    // The link back is cleared while the root still keeps the node alive; after the root's release
    // rootNode may no longer be valid.
    rootNode->setRoot(nullptr);
    root->release();
    scale->release();
    tempo->release();
    signatures->release();
}

} // namespace lumetra::testing
