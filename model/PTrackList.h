#pragma once
// The project window's track list model and the automatic fade settings, as far as the
// root needs them: objects the root owns, attaches and stores. The project window and the
// fades build on these.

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

class MAutoFadeSetting : public FShared {
    LUMETRA_DECLARE_CLASS(MAutoFadeSetting, FShared)
public:
    MAutoFadeSetting() = default;
    MAutoFadeSetting(const MAutoFadeSetting& other) = default;

    CmObject* clone() const override { return new MAutoFadeSetting(*this); }
};

} // namespace lumetra
