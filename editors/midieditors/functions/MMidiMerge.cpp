#include "editors/midieditors/functions/MMidiMerge.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kMergedPriority = 1000;

std::vector<MMidiTrackEvent*> midiTracks(MRoot* root, MMidiTrackEvent*& selected)
{
    std::vector<MMidiTrackEvent*> tracks;
    selected = nullptr;
    CmLinkedList list;
    root->collectTracks(list, true);
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* track = dynamic_cast<MMidiTrackEvent*>(list.at(i)); track && track->isA("MMidiTrackEvent")) {
            tracks.push_back(track);
            if (!selected && track->isSelected())
                selected = track;
        }
    return tracks;
}

// What plays between the locators: every MIDI event of the unmuted parts of the unmuted
// MIDI tracks, copied into the merged part at its place from the part's start.
void render(const std::vector<MMidiTrackEvent*>& tracks, MRoot* root, const MContext& destination, double left,
            double right, MMidiPartEvent& merged)
{
    const MContext top(root);
    const double partStart = destination.globalToLocal(left);
    for (MMidiTrackEvent* track : tracks) {
        if (track->isMuted() || !track->getNode())
            continue;
        const MContext trackFrame(top, track);
        MDataNode* parts = track->getNode();
        for (int32_t p = 0; p < parts->getEventCount(); ++p) {
            auto* part = dynamic_cast<MMidiPartEvent*>(parts->getEvent(p));
            if (!part || part->isMuted() || !part->getNode())
                continue;
            const MContext partFrame(trackFrame, part);
            MDataNode* events = part->getNode();
            for (int32_t e = 0; e < events->getEventCount(); ++e) {
                auto* event = dynamic_cast<MMidiEvent*>(events->getEvent(e));
                if (!event || event->isMuted())
                    continue;
                const double at = partFrame.eventStartToGlobal(event);
                if (at < left || at >= right)
                    continue;
                if (MEvent* copy = event->copy(0)) {
                    copy->setStart(destination.globalToLocal(at) - partStart);
                    merged.getNode()->addEvent(copy); // the node takes the copy
                }
            }
        }
    }
}

} // namespace

int32_t mergeMidi(MEditContextHolder& holder, GAction* action, bool query)
{
    const double left = gTransport().getLeftLocator().getValue();
    const double right = gTransport().getRightLocator().getValue();
    if (left > right)
        return -1;
    MRoot* root = holder.currentRoot();
    if (!root)
        return 0;
    MMidiTrackEvent* destination = nullptr;
    const std::vector<MMidiTrackEvent*> tracks = midiTracks(root, destination);
    if (tracks.empty())
        return 0;
    if (query)
        return 1;

    bool inserts = false, sends = false, erase = false;
    if (!PMidiMergeOptionsDialog::run(inserts, sends, erase))
        return 0;
    // Inserts and sends stay off: the render copies the tracks' own events.
    MEditTransaction transaction(root);
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    if (!destination) {
        destination = new MMidiTrackEvent(root, MMidiTrackEvent::defaultOutputConnection(), "MIDI");
        destination->setDomain(musical);
        destination->retain(); // one for the insert, one for the rest of this run
        // At the end of the project's top-level track list, under a name of its own.
        auto* insert = new MInsertTrackCommand(destination, root->getNode(), -1);
        insert->setFlag(MInsertTrackCommand::kMakeUniqueName, true);
        transaction.addCommand(insert);
    } else {
        destination->retain();
    }
    FReleasedPtr<MContext> frame(new MContext(MContext(root), destination));
    auto* merged = new MMidiPartEvent(tr("Merged"), destination->getNode() ? destination->getNode()->getDomain() : musical);
    merged->setStart(frame->globalToLocal(left));
    merged->setLength(frame->globalToLocal(right) - frame->globalToLocal(left));
    merged->setOffset(0.0);
    // A MIDI part's priority among overlapping parts is its drawing order.
    merged->setZOrder(kMergedPriority);
    render(tracks, root, *frame, left, right, *merged);
    merged->retain();
    transaction.insertEvent(merged, *frame, false);
    if (erase)
        transaction.addCommand(new MRemoveOverlapsPostCommand(frame.get(), merged));
    merged->release();
    destination->release();
    transaction.commitWithAction(action, tr("Merge Midi in Loop"));
    return 1;
}

int32_t MMidiActionInterpreter::interpret(CmObject* view, GAction* action, bool checkOnly)
{
    if (!action || std::strcmp(action->getCategory().text(), "MIDI") != 0 ||
        std::strcmp(action->getName().text(), "Merge Midi") != 0)
        return 0;
    auto* holder = dynamic_cast<MEditContextHolder*>(view);
    return holder ? mergeMidi(*holder, action, checkOnly) : 0;
}

bool registerMidiActionInterpreter()
{
    projectActionInterpreterAdd(new MMidiActionInterpreter);
    return true;
}

} // namespace lumetra
