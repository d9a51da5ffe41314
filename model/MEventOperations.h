#pragma once
// The operations object that events answer from getOperations: what the editors may do
// with a kind of event. This is the shared default; kinds with operations of their own
// answer theirs.

#include <cstdint>

namespace lumetra {

class CmContainer;
class CmObject;
class MContext;
class MEditTransaction;
class MEvent;
class MRoot;

class MEventOperations {
public:
    virtual ~MEventOperations();

    // The one process-wide default object, made on first use.
    static MEventOperations& getDefault();

    // Whether an operation code applies to the events; none does by default.
    virtual bool hasOperation(int32_t code) const;
    // Sets the event's start from a global time through the context of its container.
    virtual bool moveEventTo(const MContext& context, MEvent* event, double global);
    // Appends a copy (MEvent::copy in the given mode) of every event of the source to the
    // result. On the first failure the copies made so far are released, the result is
    // emptied and the answer is false.
    virtual bool copyEvents(MRoot* root, const CmContainer& source, CmContainer& result, int32_t mode);
    // An editing manipulator for an argument; none by default.
    virtual CmObject* createManipulator(CmObject* context, CmObject* argument);
    // Appends to the transaction's macro the commands that clear the global range
    // [start, start + length) of the context's node: events inside it leave, events
    // across its edges are cut and replaced by what lies outside. The two options (push
    // later events, clear nested content) are not taken by the default events. A length
    // of 0 or less appends nothing.
    virtual bool clearRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                            bool moveLater, bool deep);
};

} // namespace lumetra
