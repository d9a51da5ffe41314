#pragma once
// A loadable module (bundle) with a use count: interface objects made by a module keep
// it loaded while they live. The module loader implements unloading.

#include <cstdint>

namespace lumetra {

class FModuleBase {
public:
    virtual ~FModuleBase() = default;

    // Raises the use count; answers the new count.
    int32_t addUse() { return ++uses_; }
    // Lowers the use count; below 1 the module is unloaded and the answer is 0.
    int32_t releaseUse()
    {
        if (--uses_ < 1) {
            uses_ = 0;
            unload();
            return 0;
        }
        return uses_;
    }
    int32_t getUseCount() const { return uses_; }

protected:
    // Calls the bundle's exit function and lets the module go.
    virtual void unload() = 0;

private:
    int32_t uses_ = 0;
};

} // namespace lumetra
