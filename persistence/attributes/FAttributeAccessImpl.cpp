// The attribute-tree operations the foundation's classes use for their attribute forms,
// installed when this layer registers.

#include "foundation/object/FAttributeAccess.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {

// Holds no state and forwards each call to the tree it is given, so one instance can serve every
// tree.
class TreeAccess : public FAttributeAccess {
public:
    bool setInt(FAttributes& tree, const char* name, int64_t value) const override { return tree.setInt(name, value); }
    bool getInt64(FAttributes& tree, const char* name, int64_t& out) const override
    {
        return tree.getInt64(name, out);
    }
    bool setBinary(FAttributes& tree, const char* name, const void* bytes, int32_t size) const override
    {
        // The interface has no parameter for the last argument, so binary values set through it
        // always pass true.
        return tree.setBinary(name, bytes, size, true);
    }
    int32_t getBinarySize(FAttributes& tree, const char* name) const override { return tree.getBinarySize(name); }
    bool getBinary(FAttributes& tree, const char* name, void* target, int32_t size) const override
    {
        return tree.getBinary(name, target, size);
    }
};

} // namespace

void registerAttributeAccess()
{
    // install receives only the address, so the object is static and outlives this call; calling
    // again hands over the same instance.
    static const TreeAccess access;
    FAttributeAccess::install(&access);
}

} // namespace lumetra
