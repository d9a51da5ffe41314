#pragma once
// Learns about the classes of plug-in modules as the component scan registers them: from
// the settings cache, or from the module itself.

#include <cstdint>

namespace lumetra {

class FDefaults;
class FModule;
struct FClassInfo;

class FComponentListener {
public:
    virtual void classRestored(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section) = 0;
    virtual void classScanned(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section) = 0;

protected:
    ~FComponentListener() = default;
};

} // namespace lumetra
