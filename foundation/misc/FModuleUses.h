#pragma once
// What the interface objects a module made need of the module: a use count that keeps it
// loaded while they live. The module layer above implements it.

#include <cstdint>

namespace lumetra {

class FModuleUses {
public:
    // Raises the use count; answers the new count.
    virtual int32_t addUse() = 0;
    // Lowers the use count; below 1 the module is unloaded and the answer is 0.
    virtual int32_t releaseUse() = 0;

protected:
    ~FModuleUses() = default;
};

} // namespace lumetra
