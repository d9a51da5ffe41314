/*
 * Builds a finder over three fixed strings and opens it in a window with Start already pressed. A
 * search rewinds next_ in beginSearch() and then draws the names one by one from nextCandidate(),
 * so the finder can be searched again, as happens when an already searched one is opened here.
 */
#include "framework/finder/tests/FinderScene.h"

#include "foundation/text/CmString.h"
#include "framework/finder/CmObjectFilter.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "ui/windows/UColumnList.h"

namespace lumetra::testing {

namespace {

class AnyFilter : public CmObjectFilter {
public:
    bool accept(CmObject*) override { return true; }
    const char* getTitle() override { return "All"; }
    UView* createOptionsView() override { return nullptr; }
};

} // namespace

ListFinder::ListFinder()
{
    for (const char* name : {"Kick Drum.wav", "Snare 2.wav", "Take 12.aif"})
        names_.push_back(new CmString(name));
    addFilter(new AnyFilter);
}

ListFinder::~ListFinder()
{
    // The results are names from this same list, so they are dropped before the names are
    // released.
    clearResults();
    for (CmString* name : names_)
        name->release();
}

// Null ends the search, here on the fourth call.
CmObject* ListFinder::nextCandidate() { return next_ < names_.size() ? names_[next_++] : nullptr; }

UColumnList* ListFinder::createColumns()
{
    auto* columns = new UColumnList(3);
    columns->addColumn(150, "Name", 10, 0);
    columns->addColumn(120, "Also", 10, 0);
    return columns;
}

// The cast holds because nextCandidate() hands out nothing but CmString objects.
const char* ListFinder::getCellText(CmObject* object) { return static_cast<CmString*>(object)->text(); }

ListFinder* makeSearchedFinder()
{
    auto* finder = new ListFinder;
    finder->search(finder->getFilter(0));
    return finder;
}

UFinderWindow* openFinderWindow(ListFinder* finder)
{
    UFinderWindow* window = finder->openWindow("Find", UFinder::kOpenStatusLine);
    window->getFinderView()->pressStart();
    return window;
}

} // namespace lumetra::testing
