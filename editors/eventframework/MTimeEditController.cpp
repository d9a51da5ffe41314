#include "editors/eventframework/MTimeEditController.h"

#include "editors/eventframework/PSnapper.h"
#include "foundation/object/FClass.h"
#include "model/MRoot.h"

namespace lumetra {

namespace {

// The audio part editor's snapper that a cut leaves to its unit, in the grid mode.
CmObject* makeUnitSnapper(GEditUnitController* unit)
{
    auto* snapper = new PSnapper(unit);
    snapper->setMode(PSnapper::kGrid);
    return snapper;
}

} // namespace

MTimeEditController::MTimeEditController(MRoot* root) { setRoot(root); }

MTimeEditController::~MTimeEditController() { setRoot(nullptr); }

void MTimeEditController::setRoot(MRoot* root)
{
    if (root)
        root->retain();
    if (root_)
        root_->release();
    root_ = root;
}

void registerTimeEditControllerStandIn()
{
    registerClass<MTimeEditController>(PTimeEditController::classRecord(),
                                       &createDefaultInstance<MTimeEditController>);
    PTimeEditController::setSnapperFactory(&makeUnitSnapper);
}

} // namespace lumetra
