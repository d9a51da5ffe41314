#pragma once
// The inspector of one object: the view the component manager makes for its class under
// "Inspector View". When that view is a rack of sections, which sections are open is kept
// per class in a store that the owner supplies and saves.

#include <cstdint>

#include "ui/controls/UDecor.h"

namespace lumetra {

class CmBitSet;
class FAttributes;
class UBrush;

class PInspectorInfoView : public UFrame {
    LUMETRA_DECLARE_CLASS(PInspectorInfoView, UFrame)
public:
    static constexpr const char* kCategory = "Inspector View";

    // The store is retained (none: nothing is kept and the first section always opens).
    PInspectorInfoView(const URect& frame, FAttributes* store);
    PInspectorInfoView(const PInspectorInfoView&) = delete;
    // Saves the open sections into the store first.
    ~PInspectorInfoView() override;
    CmObject* clone() const override { return nullptr; }

    // Null removes the own brush; otherwise a copy is kept.
    void setBackgroundBrush(const UBrush* brush);
    bool drawBackground(const URect& area) override;
    // Replaces the inspector for the object (retained when shared); true.
    bool setObject(CmObject* object);
    CmObject* getObject() const { return object_; }
    UView* getInspector() const { return inspector_; }
    void setSectionStore(FAttributes* store);

private:
    void saveSections();
    void restoreSections(UView* view);

    CmObject* object_ = nullptr; // retained when shared
    UBrush* brush_ = nullptr;
    FAttributes* store_ = nullptr;
    UView* inspector_ = nullptr; // the only child
};

} // namespace lumetra
