#pragma once
// The project window's track list model, as far as the root needs it: an object the root
// owns, attaches and stores. The automatic fade settings the root also stores are the
// curves library's (audio/fades).

#include "audio/fades/MAutoFadeSetting.h"
#include "framework/GModel.h"

namespace lumetra {

class MRoot;

class PTrackList : public GModel {
    LUMETRA_DECLARE_CLASS(PTrackList, GModel)
public:
    explicit PTrackList(MRoot* root = nullptr) : root_(root) {}
    PTrackList(const PTrackList&) = delete;

    CmObject* clone() const override { return nullptr; }

    // To the root, or to none.
    void attach(MRoot* root) { root_ = root; }
    MRoot* getRoot() const { return root_; }

private:
    MRoot* root_; // not counted
};

// Zoom locations, which older projects stored in the root; read and dropped.
class PZoomLocations : public FShared {
    LUMETRA_DECLARE_CLASS(PZoomLocations, FShared)
public:
    PZoomLocations() = default;
    PZoomLocations(const PZoomLocations& other) = default;

    CmObject* clone() const override { return new PZoomLocations(*this); }
};

} // namespace lumetra
