#pragma once
// An editor for the audio functions' tests: an edit-context holder over one track context,
// whose viewer holds the selection a test sets (events, or a range in global seconds).

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/timeview/PRangeSelection.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include "foundation/containers/CmArray.h"

#include <initializer_list>

namespace lumetra::test {

// A range whose objects are the test's, as a time view collects those under the range.
class TestRange : public PRangeSelection {
public:
    TestRange() : PRangeSelection(nullptr, nullptr) {}
    CmIterator* newIterator() const override { return objects.newIterator(); }
    CmArray objects{0, 10};
};

// A CmObject too, as the time views are, so that the editors' entry finds the holder in it.
class TestEditor : public CmObject, public MEditContextHolder {
public:
    TestEditor(MRoot* root, MDataNode* node)
    {
        auto* context = new MEditContext(root, node);
        addContext(context);
        context->release();
        viewer_ = new GViewer;
        select({});
    }
    ~TestEditor() override { viewer_->release(); }
    TestEditor(const TestEditor&) = delete;
    TestEditor& operator=(const TestEditor&) = delete;

    GViewer* getView() const override { return viewer_; }

    // An event selection of the objects, in this order.
    void select(std::initializer_list<CmObject*> objects)
    {
        auto* selection = new GSelectionList(viewer_);
        for (CmObject* object : objects)
            selection->add(object);
        viewer_->setSelection(selection);
    }
    // A range selection from start to end (global seconds), with the objects in it.
    void selectRange(double start, double end, std::initializer_list<CmObject*> objects)
    {
        auto* range = new TestRange;
        range->setRange(TTime(gSecondsDomain, start), TTime(gSecondsDomain, end));
        for (CmObject* object : objects)
            range->objects.add(object);
        viewer_->setSelection(range);
    }

private:
    GViewer* viewer_ = nullptr;
};

} // namespace lumetra::test
