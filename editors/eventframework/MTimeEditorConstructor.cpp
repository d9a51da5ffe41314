/*
 * Turns a set of edit contexts into an editor window filled with edit units. The constructors
 * decide which contexts they can show, their factories build the units, a new MTimeEditController
 * takes them, and openWindowFor makes the window and gives up the controller. The single-kind
 * editor builds one unit for all it collected, unless showExistingEditor settles the request
 * first; the multi-part editor groups the contexts by track and offers each group to the
 * constructors in turn. A new unit comes with one reference for its maker, which has to be dropped
 * once the controller has the unit.
 */
#include "editors/eventframework/MTimeEditorConstructor.h"

#include <map>
#include <vector>

#include "editors/eventframework/MTimeEditController.h"
#include "foundation/object/FClass.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kGrowthStep = 10;

// Opens the controller's window and hands it to the list; the controller is released.
void openWindowFor(MTimeEditController* controller, const URect& rect, CmLinkedList& windows)
{
    // When no window comes back the list stays as it was, and the release below still drops this
    // function's reference to the controller.
    if (UWindow* window = controller->createWindow(rect, 0))
        windows.add(window);
    controller->release();
}

// The outermost folder track of a track inside folders.
MEvent* outermostTrack(MEvent* track)
{
    // Climbs as long as the parent node's first user event is itself a track event: a track in
    // folder B, which lies in folder A, gives B and then A. If the first step already fails, the
    // track itself is the answer.
    while (MDataNode* parent = track->getParentNode()) {
        MEvent* shown = parent->getFirstUserEvent();
        if (!shown || !shown->isTrackEvent())
            break;
        track = shown;
    }
    return track;
}

} // namespace

GEditUnitController* MTimeEditorConstructor::createUnit(const CmContainer& contexts) const
{
    // The factory is null in a default-constructed instance, so callers must be ready for a null
    // unit.
    return factory_ ? factory_(contexts) : nullptr;
}

bool MTimeEditorConstructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    CmArray collected(0, kGrowthStep);
    collectContexts(contexts, collected);
    if (collected.getCount() == 0)
        return false;
    if (showExistingEditor(collected))
        return true;
    auto* controller = new MTimeEditController();
    GEditUnitController* unit = createUnit(collected);
    // No window exists yet, so releasing the controller is all the clean-up needed.
    if (!unit) {
        controller->release();
        return true;
    }
    controller->addUnit(unit);
    // Drops the maker's reference; from here on the unit lives by what the controller holds.
    unit->release();
    openWindowFor(controller, UDesktop::getAvailableRect(), windows);
    return true;
}

// Pools what the single-kind constructors collect, so a context counts as editable here as soon as
// one of them takes it.
void MMultiPartEditorConstructor::collectContexts(const CmContainer& contexts, CmContainer& out)
{
    CmLinkedList constructors;
    collectTimeEditorConstructors(constructors);
    for (int32_t i = 0; i < constructors.getCount(); ++i)
        static_cast<MEditorConstructor*>(constructors.at(i))->collectContexts(contexts, out);
}

bool MMultiPartEditorConstructor::createEditUnits(const CmContainer& contexts, CmArray& units)
{
    struct Group {
        MEvent* track;
        CmLinkedList contexts; // owns nothing
        int32_t index = -1;
    };
    std::vector<Group> groups;
    MRoot* root = nullptr;
    for (int32_t i = 0; i < contexts.getCount(); ++i) {
        auto* context = dynamic_cast<MEditContext*>(contexts.at(i));
        if (!context)
            continue;
        // The first usable context supplies the root for all of them: track positions are looked
        // up in this one track list only.
        if (groups.empty())
            root = context->getRoot();
        Group* group = nullptr;
        for (Group& g : groups)
            if (g.track == context->getTrackEvent())
                group = &g;
        if (!group) {
            // The pointer into the vector is good only until the next push_back, which is why the
            // group is searched again for each context.
            groups.push_back(Group{context->getTrackEvent(), {}});
            group = &groups.back();
        }
        group->contexts.add(context);
    }
    if (groups.size() >= 2 && root && root->getTrackList()) {
        MAccessor* accessor = root->getTrackList()->createAccessor(MAccessor::kRead);
        for (Group& group : groups) {
            if (!accessor || !group.track)
                continue;
            MEvent* top = outermostTrack(group.track);
            // Only a track whose outermost folder lies directly in the track list gets a position;
            // the others keep -1 and are passed over below.
            if (top->getParentNode() == root->getTrackList())
                group.index = accessor->indexOf(top);
        }
        if (accessor)
            accessor->release();
    } else if (!groups.empty()) {
        // A lone track needs no place in an order; 0 just lifts it above the -1 that would exclude
        // it.
        groups.front().index = 0;
    }
    CmLinkedList constructors;
    collectTimeEditorConstructors(constructors);
    if (constructors.isEmpty() || groups.empty())
        return false;
    // By position; every group at a position gets its units (groups that climb to the same
    // folder track keep their order of first appearance).
    std::multimap<int32_t, Group*> byIndex;
    // The vector no longer grows, so pointers to its groups stay valid. Equal keys keep their
    // order of insertion: indexes 4, 1, 4 give the second group, then the first, then the third.
    for (Group& group : groups)
        if (group.index >= 0)
            byIndex.emplace(group.index, &group);
    CmArray scratch(0, kGrowthStep);
    for (auto& [index, group] : byIndex) {
        (void)index;
        for (int32_t c = 0; c < constructors.getCount() && !group->contexts.isEmpty(); ++c) {
            // The cast to MTimeEditorConstructor below relies on collectTimeEditorConstructors
            // delivering nothing but that kind.
            auto* constructor = static_cast<MEditorConstructor*>(constructors.at(c));
            scratch.removeAll();
            constructor->collectContexts(group->contexts, scratch);
            if (scratch.getCount() == 0)
                continue;
            if (GEditUnitController* unit = static_cast<MTimeEditorConstructor*>(constructor)->createUnit(scratch))
                units.add(unit);
            // A context goes to the first constructor that takes it; without the removal a later
            // one could build a second unit for it. The loop ends early once the group is empty.
            for (int32_t k = 0; k < scratch.getCount(); ++k)
                group->contexts.remove(scratch.at(k));
        }
    }
    return true;
}

bool MMultiPartEditorConstructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    CmArray units(0, kGrowthStep);
    // createEditUnits leaves one reference on each unit; the owning array gives these up at the
    // end of the scope, after the controller has taken the units.
    units.setOwnershipMode(CmContainer::kModeOwned);
    if (!createEditUnits(contexts, units))
        return false;
    auto* controller = new MTimeEditController();
    for (int32_t i = 0; i < units.getCount(); ++i)
        controller->addUnit(static_cast<GEditUnitController*>(units.at(i)));
    openWindowFor(controller, URect(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom), windows);
    return true;
}

void registerTimeEditorConstructorClasses()
{
    registerClass<MTimeEditorConstructor>(MEventEditorConstructor::classRecord(),
                                          &createDefaultInstance<MTimeEditorConstructor>);
    registerClass<MMultiPartEditorConstructor>(MEditorConstructor::classRecord(),
                                               &createDefaultInstance<MMultiPartEditorConstructor>);
}

} // namespace lumetra
