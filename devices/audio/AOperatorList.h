#pragma once
// The named collection in which the graph keeps its native plug-in operators (one template
// per available plug-in). The list holds a reference to each operator and releases them
// when it is destroyed.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AOperator;

class AOperatorList : public CmObject {
    LUMETRA_DECLARE_CLASS(AOperatorList, CmObject)
public:
    AOperatorList() = default;
    // A copy holds the same operators (a reference of its own to each).
    AOperatorList(const AOperatorList& other);
    AOperatorList& operator=(const AOperatorList&) = delete;
    ~AOperatorList() override;
    CmObject* clone() const override { return new AOperatorList(*this); }

    // Numbers the operator from the process-wide list index counter and appends it; the
    // list takes over the caller's reference.
    bool add(AOperator* op);
    // Takes the operator out and hands its reference to the caller; false when absent.
    bool remove(AOperator* op);
    AOperator* at(int32_t index) const;
    int32_t count() const { return static_cast<int32_t>(operators_.size()); }
    // The first operator whose name compares equal (the program-wide text comparison), or
    // null.
    AOperator* findByName(const char* name) const;

    // The counter's next value; tests put it back to 1.
    static int32_t nextListIndex();
    static void resetListIndex();

private:
    std::vector<AOperator*> operators_;
};

} // namespace lumetra
