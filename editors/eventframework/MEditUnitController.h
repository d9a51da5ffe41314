#pragma once
// One pane of an event editor window: it edits the parts it shows through one edit context
// each, keeps those contexts in step with its time views and its time edit controller,
// follows the project tree (a split or deleted part is replaced or dropped; when nothing is
// left the window closes) and, asked to, the part selection of another view.

#include <typeinfo>
#include <cstdint>

#include "editors/timeview/PEditUnitController.h"
#include "foundation/containers/CmLinkedList.h"

namespace lumetra {

class MEditContext;
class MDataNode;
class MEditContextHolder;
class MRoot;
class MTimeEditController;
class MTimeView;

class MEditUnitController : public PEditUnitController {
    LUMETRA_DECLARE_CLASS(MEditUnitController, PEditUnitController)
public:
    // The names a title lists before it ends with " ...".
    static constexpr int32_t kMaxTitleNames = 5;

    MEditUnitController();
    explicit MEditUnitController(MEditContext* context);
    explicit MEditUnitController(const CmLinkedList& contexts);
    MEditUnitController& operator=(const MEditUnitController&) = delete;
    ~MEditUnitController() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(MEditUnitController) ? new MEditUnitController(*this) : nullptr;
    }

    // Retained; also given to the time edit controller and to every time view of the unit.
    virtual bool addContext(MEditContext* context);
    virtual bool removeContext(MEditContext* context);
    // Brings the contexts up to date with the project tree; true when they changed or the
    // window was asked to close.
    virtual bool updateContexts();
    // A node whose events or users changed since the project last told its views.
    static bool reportsChange(const MDataNode* node);
    // Posts "closeWindow" to the unit's window: never closed from inside a notification.
    virtual void closeWindow();
    // The focus time view's contexts, else the unit's own (a copy: the caller may change
    // the unit's contexts while walking it).
    CmLinkedList getContextList() const;
    const CmLinkedList& getOwnContexts() const { return contexts_; }
    MEditContext* getContext(int32_t index) const;
    MRoot* getRoot() const;
    MTimeEditController* getTimeController() const;

    void appendContextNames(CmStr& text) const;
    bool followSelection(MEditContextHolder* source, const char* eventClass, int32_t limit);
    bool replaceContexts(const CmLinkedList& removed, const CmLinkedList& added);

    virtual bool getDataStart(TTime& time);
    virtual bool getDataEnd(TTime& time);
    void getStart(TTime& time) override { getDataStart(time); }
    void getEnd(TTime& time) override { getDataEnd(time); }
    bool getSelectionRange(TTime& start, TTime& end);
    void refreshViews();
    // The lane's control column: the part's name, solo and mute.
    UView* createLaneHeader(const URect& rect) override;
    // The base, then the unit listens to the range selection of every shown view.
    bool setTool(GTool* tool) override;
    // A change of a range selection moves the transport to it in edit mode while stopped:
    // the displayed position while a drag runs, a locate once it is taken over.
    void update(CmObject* sender, int32_t hint) override;

protected:
    // The unit part and the same contexts, each retained again.
    MEditUnitController(const MEditUnitController& other);

private:
    template <class F>
    void forEachTimeView(F&& f);

    CmLinkedList contexts_; // shared: each context retained while listed
};

void registerEditUnitControllerClass();

} // namespace lumetra
