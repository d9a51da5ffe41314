#pragma once
// The time edit controller of the editors of a project (the event editors and the project
// window): it knows the project's root, which the zoom presets read the markers from.

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PZoomMemory.h"

namespace lumetra {

class MRoot;

class MTimeEditController : public PTimeEditController, public PProjectRootSource {
    LUMETRA_DECLARE_CLASS(MTimeEditController, PTimeEditController)
public:
    explicit MTimeEditController(MRoot* root = nullptr);
    ~MTimeEditController() override;

    MRoot* getRoot() const override { return root_; }
    // The root is retained.
    void setRoot(MRoot* root);

private:
    MRoot* root_ = nullptr;
};

void registerTimeEditControllerStandIn();

} // namespace lumetra
