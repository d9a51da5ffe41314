/*
 * Stacks the generic remote's ports and tables into one page and makes its views by kind number.
 * makeUniRemoteView is handed to PUniRemote as a function pointer, so callers reach these views
 * through the remote. The setup window gets its page the same way.
 */
#include "devices/remote/views/PUniRemoteContainerView.h"

#include <vector>

#include "devices/midi/views/PMidiSetupView.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/views/PUniBankEntryListView.h"
#include "devices/remote/views/PUniCtrlEntryListView.h"
#include "devices/remote/views/PUniRemoteWindows.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PUniRemoteContainerView::PUniRemoteContainerView(PUniRemote* remote)
    : PRemoteContainerView(URect(0, 0, 0, 0), URowColumn::kColumn)
{
    std::vector<UView*> views = {new PMidiSetupView(remote), new PUniCtrlEntryListView(remote), new PUniBankEntryListView(remote)};
    int32_t width = 0, height = 0;
    // The column is as wide as its widest view and as tall as all together: two tables of 500 by
    // 240 add 480 to the height of the ports.
    for (UView* view : views) {
        width = std::max(width, view->getFrame().getWidth());
        height += view->getFrame().getHeight();
    }
    // Sized before any child is added, so this resize has no child to lay out.
    setFrame(URect(0, 0, width, height), false);
    for (UView* view : views)
        addChild(view);
}

// Answers null for a null remote or an unlisted kind, so callers must check; a view that is
// returned is new and theirs to release.
UView* makeUniRemoteView(PUniRemote* remote, int32_t kind)
{
    if (!remote)
        return nullptr;
    switch (kind) {
    case PUniRemote::kStatusWindowKind: return new PUniRemoteStatusWindow(remote);
    case PRemote::kSetupPageKind: return new PUniRemoteContainerView(remote);
    case PUniRemote::kControlListKind: return new PUniCtrlEntryListView(remote);
    case PUniRemote::kBankListKind: return new PUniBankEntryListView(remote);
    default: return nullptr;
    }
}

void installUniRemoteViewMaker() { PUniRemote::setViewMaker(&makeUniRemoteView); }

void registerUniRemoteContainerClasses()
{
    registerClass<PUniRemoteContainerView>(PRemoteContainerView::classRecord(),
                                           &createDefaultInstance<PUniRemoteContainerView>);
}

} // namespace lumetra
