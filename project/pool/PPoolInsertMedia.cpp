#include "project/pool/PPoolInsertMedia.h"

#include "audio/clips/PRegionClip.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "project/pool/PGetTimeDialog.h"
#include "project/pool/PPoolController.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

enum class Placement { cursor, origin, position };

Placement placementOf(const GAction* action)
{
    const char* name = action->getName().text() ? action->getName().text() : "";
    if (std::strcmp(name, "Insert into Project at Origin") == 0)
        return Placement::origin;
    if (std::strcmp(name, "Insert into Project at Timecode Position") == 0)
        return Placement::position;
    return Placement::cursor;
}

double originOf(CmObject* object)
{
    if (auto* item = dynamic_cast<PMediaDescriptor*>(object))
        return item->getOriginTime();
    if (auto* region = dynamic_cast<PRegionClip*>(object))
        return region->getOriginTime();
    return -1.0;
}

// The position the user gives in the time editor's display domain; false when cancelled.
// Not a time editor: position 0, without asking.
bool askPosition(UWindow* window, double& seconds)
{
    seconds = 0.0;
    UWindowOwner* owner = window->getOwner();
    auto* editor = owner ? dynamic_cast<PTimeEditController*>(owner->getOwnerObject()) : nullptr;
    if (!editor)
        return true;
    TTime start(gSecondsDomain, 0.0);
    if (TTimeValue* value = editor->getInsertPositionValue())
        start = value->getTime();
    if (PTimeScale* scale = editor->getTimeScale())
        start = TTime(scale->getDisplayDomain(), start);
    auto* dialog = new PGetTimeDialog(&start, tr("Insert Media at Position"));
    dialog->runModal();
    const bool confirmed = !dialog->isCancelled();
    if (confirmed)
        seconds = TTime(gSecondsDomain, dialog->getTimeValue()->getTime()).getValue();
    dialog->release();
    return confirmed;
}

// The window that places media in the root's tracks: the first of the root's windows, front
// to back, that takes an insert of media. A clip's own editor in front shows the same root
// and places nothing.
UWindow* placingWindow(MRoot* root)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return nullptr;
    std::vector<UWindow*> windows;
    desktop->collectWindows("UWindow", windows);
    auto* probe = new GAction("Edit", "Insert");
    auto* transfer = new MTransferMatrix();
    probe->addAttribute("Transfer", transfer, false);
    UWindow* found = nullptr;
    for (UWindow* window : windows) {
        FMessage compare("ModelCompare");
        compare.setObject("Model", root, 0);
        if (!window->handleMessage(&compare))
            continue;
        FMessage asked{uint32_t(kActionQuery)};
        asked.setObject("Action", probe, 0);
        if (offerMessage(window, &asked) > 0) {
            found = window;
            break;
        }
    }
    probe->release();
    transfer->release();
    return found;
}

} // namespace

double originInsertTime(double origin, double projectStart)
{
    double time = (origin < 0.0 ? 0.0 : origin) - projectStart;
    if (time < 0.0)
        time += kSecondsPerDay;
    return time;
}

int32_t insertMediaIntoProject(PPool* pool, GAction* action, const std::vector<CmObject*>& objects, bool query)
{
    if (!pool || !action)
        return 0;
    MRoot* root = pool->getRoot() ? pool->getRoot() : MProject::instance().getActiveRoot();
    UWindow* window = root && !objects.empty() ? placingWindow(root) : nullptr;
    if (!window)
        return 0;
    if (query)
        return 1;

    const Placement placement = placementOf(action);
    double position = 0.0;
    if (placement == Placement::position && !askPosition(window, position))
        return -1;

    const double projectStart = gTransport().getStartTime().getValue();
    auto* transfer = new MTransferMatrix();
    bool anyMedia = false;
    for (CmObject* object : objects) {
        anyMedia = anyMedia || dynamic_cast<PMediaDescriptor*>(object) != nullptr;
        double time = 0.0;
        if (placement == Placement::origin)
            time = originInsertTime(originOf(object), projectStart);
        else if (placement == Placement::position)
            time = position;
        transfer->addEntry(time, object);
    }

    auto* insert = new GAction("Edit", "Insert");
    insert->addAttribute("Transfer", transfer, false);
    if (placement != Placement::cursor)
        // The action owns the time (a plain object: the attribute deletes it).
        insert->addAttribute("Time", new TTime(gSecondsDomain, 0.0), true);
    insert->addIntAttribute("SelectedTrack", 1);
    if (placement == Placement::origin && !anyMedia)
        insert->addIntAttribute("OneTrack", 1);
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", insert, 0);
    // What the project window did with it: a window that took nothing inserted nothing.
    const int32_t answer = offerMessage(window, &message);
    insert->release();
    transfer->release();
    return answer;
}

int32_t PPoolController::insertIntoProject(GAction* action, bool query)
{
    CmLinkedList selected;
    getSelection(selected);
    std::vector<CmObject*> objects;
    for (int32_t i = 0; i < selected.getCount(); ++i) {
        CmObject* object = selected.at(i);
        if (auto* item = dynamic_cast<PMediaDescriptor*>(object)) {
            if (item->getFileStatus() != PMediaDescriptor::kStatusPresent || pool_->isInTrash(item))
                continue;
        } else if (std::strcmp(object->getClassName(), "GTreeEntry") == 0) {
            continue;
        }
        objects.push_back(object);
        if (query)
            break;
    }
    return insertMediaIntoProject(pool_, action, objects, query);
}

} // namespace lumetra
