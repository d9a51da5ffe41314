#pragma once
// A factory of one project filter class that lives in the test's process, as a module's
// factory would offer it, and the class record the component manager would report for it.
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/CmUnknown.h"
#include "project/projectfilter/PFilterInterfaces.h"

#include <cstdio>

namespace lumetra::test {

// Filter is a CmUnknown that answers the project filter interface.
template <class Filter>
class InProcessFilterFactory final : public FPluginFactoryInterface {
public:
    int32_t queryInterface(const uint8_t*, void** object) override
    {
        *object = nullptr;
        return kCmResultNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getFactoryInfo(FFactoryInfo*) override { return 0; }
    int32_t countClasses() override { return 1; }
    int32_t getClassInfo(int32_t, FClassInfo*) override { return 1; }
    int32_t createInstance(const uint8_t*, const uint8_t* iid, void** object) override
    {
        auto* filter = new Filter;
        const int32_t result = static_cast<CmUnknownInterface*>(static_cast<CmUnknown*>(filter))->queryInterface(iid, object);
        static_cast<FShared*>(filter)->release();
        return result;
    }
};

inline FClassInfo filterClassInfo(const char* name, const char* category = kProjectFilterCategory)
{
    FClassInfo info{};
    std::snprintf(info.category, sizeof info.category, "%s", category);
    std::snprintf(info.name, sizeof info.name, "%s", name);
    return info;
}

} // namespace lumetra::test
