#pragma once
// The ordered list of edit contexts that a time view shows (shared: each retained; the first
// is the current one), with the look-ups the event editors make through it: the context an
// event belongs to, a reading accessor on a context's events, and its event operations.

#include <cstdint>
#include <vector>

namespace lumetra {

class MAccessor;
class MEditContext;
class MEvent;
class MEventOperations;
class MRoot;

class MEditContextHolder {
public:
    MEditContextHolder() = default;
    // Takes every context of the other holder, in order.
    MEditContextHolder(const MEditContextHolder& other);
    MEditContextHolder& operator=(const MEditContextHolder&) = delete;
    // Releases every context.
    virtual ~MEditContextHolder();

    MEditContext* currentContext() const { return contexts_.empty() ? nullptr : contexts_.front(); }
    MRoot* currentRoot() const;
    int32_t countContexts() const { return int32_t(contexts_.size()); }
    // First = current; null out of range.
    MEditContext* contextAt(int32_t index) const;
    bool hasContext(const MEditContext* context) const;
    // Appends (retained); a context already held is not added twice.
    virtual bool addContext(MEditContext* context);
    virtual bool removeContext(MEditContext* context);
    void removeAllContexts();
    // Moves a held or new context to the front; true when it is current afterwards.
    virtual bool setCurrent(MEditContext* context);

    // With fewer than two contexts, or no event, the current one; else the context whose
    // data node holds the event (its parent node, its 'PNod' attribute, or a search), or none.
    MEditContext* findContext(const MEvent* event) const;
    // A new accessor on the context's node (the current context without one), handed to
    // setUpAccessor first; the caller releases it. Null without a context or node.
    MAccessor* createEventIterator(int32_t mode, MEditContext* context = nullptr);
    MEventOperations* findEventOperations(const MEvent* event) const;

protected:
    virtual void setUpAccessor(MAccessor*) {}
    // Told after a context joined or left the list.
    virtual void contextsChanged() {}

private:
    std::vector<MEditContext*> contexts_;
};

} // namespace lumetra
