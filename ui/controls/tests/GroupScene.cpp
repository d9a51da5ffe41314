/*
 * Puts a group view with three docked groups and four lone borders into a window's content; one
 * factory serves all three groups and is released after the last is added.
 */
#include "ui/controls/tests/GroupScene.h"

#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"

namespace lumetra::testing {

namespace {

class SceneFactory : public UViewFactory {
public:
    UView* createView(const char* name, CmObject*) override
    {
        return new UView(URect(0, 0, kGroupWidth, kGroupViewFrame.getHeight()), name);
    }
};

} // namespace

UViewFactory* makeSceneFactory() { return new SceneFactory; }

UGroupView* buildGroupScene(UView* content)
{
    auto* view = new UGroupView(kGroupViewFrame, "groups", UGroupView::kHorizontal | UGroupView::kSplitterBars);
    content->addChild(view);
    UViewFactory* factory = makeSceneFactory();
    for (const char* name : {"A", "B", "C"}) {
        UGroup* group = view->addGroup(name, factory, false);
        // The width may run from 1 to 100, so three full groups and two 8-pixel bars, 316 in all,
        // fill the view exactly.
        group->setSizeLimits(URect(1, 1, kGroupWidth, 1000));
        group->show();
    }
    factory->release();
    for (int i = 0; i < 4; ++i)
        content->addChild(makeLoneBorder(i));
    return view;
}

UView* makeLoneBorder(int index)
{
    // The index, 0 to 3, picks matching entries of the rect and style tables.
    const URect& r = kLoneBorders[index];
    auto* border = new UGroupBorder(new UView(URect(0, 0, r.getWidth(), r.getHeight()), "lone"), kLoneStyles[index]);
    border->setFrame(r, false);
    return border;
}

} // namespace lumetra::testing
