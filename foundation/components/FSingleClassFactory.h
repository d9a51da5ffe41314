#pragma once
// The factory of a module that offers one class: the vendor's record with the module's own
// address for mail, the class's record, and new instances of `Instance` (made holding one
// reference, which the instance's own interface answer then takes over). The factory is the
// module's static object: its reference counts do nothing.

#include <cstring>

#include "foundation/components/FPluginFactory.h"

namespace lumetra {

template <class Instance>
class FSingleClassFactory final : public FPluginFactoryInterface {
public:
    FSingleClassFactory(const uint8_t* classId, const char* category, const char* name, const char* email)
        : classId_(classId), category_(category), name_(name), email_(email)
    {
    }

    int32_t queryInterface(const uint8_t*, void** object) override
    {
        if (object)
            *object = nullptr;
        return kCmResultNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getFactoryInfo(FFactoryInfo* info) override
    {
        if (!info)
            return kCmResultInvalidArgument;
        std::memset(info, 0, sizeof *info);
        copy(info->vendor, "Lumetra", sizeof info->vendor);
        copy(info->url, "https://lumetra.example.org/", sizeof info->url);
        copy(info->email, email_, sizeof info->email);
        return kCmResultOk;
    }
    int32_t countClasses() override { return 1; }
    int32_t getClassInfo(int32_t index, FClassInfo* info) override
    {
        if (index != 0 || !info)
            return kCmResultFalse;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, classId_, 16);
        info->cardinality = FClassInfo::kManyInstances;
        copy(info->category, category_, sizeof info->category);
        copy(info->name, name_, sizeof info->name);
        return kCmResultOk;
    }
    int32_t createInstance(const uint8_t* cid, const uint8_t* iid, void** object) override
    {
        if (!object)
            return kCmResultInvalidArgument;
        *object = nullptr;
        if (!cid || std::memcmp(cid, classId_, 16) != 0)
            return kCmResultFalse;
        auto* instance = new Instance;
        const int32_t result = instance->queryInterface(iid ? iid : CmUnknownInterface::iidBytes, object);
        instance->release();
        return result;
    }

private:
    static void copy(char* field, const char* text, size_t size)
    {
        std::strncpy(field, text, size - 1);
        field[size - 1] = '\0';
    }

    const uint8_t* classId_;
    const char* category_;
    const char* name_;
    const char* email_;
};

} // namespace lumetra
