#pragma once
// The finder as the seen tests show it: a finder over three fixed names with a two-column
// table and a status line, searched once, in its window.

#include "framework/finder/UFinder.h"
#include "ui/draw/UGeometry.h"

#include <vector>

namespace lumetra {

class CmString;
class UFinderWindow;

namespace testing {

class ListFinder : public UFinder {
public:
    ListFinder();
    ~ListFinder() override;
    CmObject* nextCandidate() override;
    void beginSearch(CmObjectFilter*) override { next_ = 0; }
    UColumnList* createColumns() override;
    const char* getCellText(CmObject* object) override;

private:
    std::vector<CmString*> names_;
    size_t next_ = 0;
};

// A finder searched with its only filter; the caller releases it.
ListFinder* makeSearchedFinder();
// The window of a searched finder, open with a status line (shown by the caller).
UFinderWindow* openFinderWindow(ListFinder* finder);

} // namespace testing
} // namespace lumetra
