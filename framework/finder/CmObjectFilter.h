#pragma once
// CmObjectFilter: what a search asks of each candidate, the title it is chosen by and
// the controls it offers. A search calls applyOptions(view, false) before it starts, so
// that the filter reads and disables its controls, and applyOptions(view, true) after it.

#include "foundation/object/FShared.h"

namespace lumetra {

class UView;

class CmObjectFilter : public FShared {
    LUMETRA_DECLARE_CLASS(CmObjectFilter, FShared)
public:
    CmObjectFilter() = default;
    CmObjectFilter(const CmObjectFilter& other) : FShared(other) {}

    virtual bool accept(CmObject* object) = 0;
    virtual const char* getTitle() = 0;
    // A new view with the filter's controls (the caller owns it), or null.
    virtual UView* createOptionsView() = 0;
    virtual void applyOptions(UView* optionsView, bool finished);
};

} // namespace lumetra
