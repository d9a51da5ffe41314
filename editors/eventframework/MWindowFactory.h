#pragma once
// The window factories of event editor windows in window layouts: besides the window's own
// attributes they store which events the editor showed (by the root's persistent event
// numbers), and on restore find the events again, rebuild their edit contexts and open
// the editor through the editor constructors.

#include <vector>

#include "foundation/text/CmStr.h"
#include "model/MEvent.h"
#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class CmLinkedList;
class MEditContext;
class MEvent;
class MEditorConstructor;
class MRoot;
class MTimeView;

class MWindowFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(MWindowFactory, UWindowFactory)
public:
    // A layout names at most this many contexts for one window; the rest is not read.
    static constexpr int32_t kMaxContextRecords = 1024;

    MWindowFactory(const char* id = "", MEditorConstructor* constructor = nullptr);
    MWindowFactory(const MWindowFactory& other) = default;
    CmObject* clone() const override { return new MWindowFactory(*this); }

    const char* getFactoryId() const override { return id_.text(); }
    MEditorConstructor* getConstructor() const { return constructor_; }
    void setConstructor(MEditorConstructor* constructor) { constructor_ = constructor; }

    // The plain factory answers for no window; a kind of editor's factory knows its own.
    bool isFactoryOf(UWindow* window) const override
    {
        (void)window;
        return false;
    }
    bool acceptsWindow(UWindow* window, CmObject* model) const override;
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* model) override;
    UWindow* restoreWindowFromAttributes(FAttributes& attributes, CmObject* model) override;

    // The edit contexts a stored window state names, in record order (new contexts, one
    // reference each, appended to out); firstParent is the first parent event found.
    // Records with unknown or invalid numbers are skipped; at most kMaxContextRecords are read.
    static void collectStoredContexts(FAttributes& attributes, MRoot* root, CmLinkedList& out, MEvent*& firstParent);

    // The edit contexts of the events selected in the project window's time view (or, when
    // none is selected, the first event of the root it may open), new contexts appended to
    // out; answers the project window, or null when it shows no time view or selection.
    UWindow* collectSelectedContexts(MRoot* root, CmLinkedList& out) const;

    virtual MRoot* getWindowRoot(UWindow*) const { return nullptr; }
    virtual const std::vector<MEditContext*>* getWindowContexts(UWindow*) const { return nullptr; }

private:
    CmStr id_;
    MEditorConstructor* constructor_; // not owned
};

class MTimeWindowFactory : public MWindowFactory {
    LUMETRA_DECLARE_CLASS(MTimeWindowFactory, MWindowFactory)
public:
    explicit MTimeWindowFactory(const char* id = "") : MWindowFactory(id, nullptr) {}
    CmObject* clone() const override { return new MTimeWindowFactory(*this); }

    bool isFactoryOf(UWindow* window) const override;
    MRoot* getWindowRoot(UWindow* window) const override;
    const std::vector<MEditContext*>* getWindowContexts(UWindow* window) const override;
};

// The events an editor may be reopened for: ones the constructor takes, that have a context
// in the time view whose operations may open them and whose track is not locked.
class MTimeWindowEventFilter : public MEventFilter {
public:
    MTimeWindowEventFilter(MEditorConstructor* constructor, MTimeView* view) : constructor_(constructor), view_(view) {}
    bool accept(MEvent* event) override;
    // The view's context of an accepted event, else null.
    static MEditContext* contextFor(MEditorConstructor* constructor, MTimeView* view, MEvent* event);

private:
    MEditorConstructor* constructor_; // neither owned
    MTimeView* view_;
};

void registerWindowFactoryClasses();

} // namespace lumetra
