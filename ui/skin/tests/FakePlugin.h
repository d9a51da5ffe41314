#pragma once
// The plug-in side the binding tests talk to, written over the face helpers: a listener
// that counts what it hears, a plug-in view that is only counted, and a controller that
// publishes host values by name, makes views by name and answers conditions.

#include "ui/skin/UPlugValue.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lumetra::testing {

// Counts valueChanged; its count is the CmUnknown one.
class FakeListener : public CmInterfaceFaceOf<UPlugValueOwner>, public CmUnknown {
public:
    int32_t findValue(const char*, UPlugValueInterface** value) override
    {
        *value = nullptr;
        return kCmResultFalse;
    }
    int32_t valueChanged(UPlugValueInterface* value, int32_t tag) override
    {
        heard.push_back({value, tag});
        return kCmResultOk;
    }
    UPlugValueOwner* owner() { return this; }
    CmUnknownInterface* unknown() { return getUnknown(); }
    std::vector<std::pair<UPlugValueInterface*, int32_t>> heard;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (sameInterfaceID(iid, kPlugValueOwnerIID)) {
            faceAddRef();
            *object = owner();
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }
};

// A plug-in's view: counted, nothing else.
class FakePlugView : public CmUnknown {};

// A plug-in controller: its values by name, its views by name, its conditions; with
// factory false it has no UPlugViewFactory.
class FakeController : public CmInterfaceFaceOf<UPlugValueOwner>,
                   public CmInterfaceFaceOf<UPlugViewFactory>,
                   public CmUnknown {
public:
    explicit FakeController(bool factory = true) : factory_(factory) {}
    ~FakeController() override
    {
        for (auto& [name, value] : values)
            value->getValueInterface()->release();
    }
    UHostValue* publish(const char* name, int32_t kind)
    {
        auto* value = new UHostValue;
        value->initialize(kind);
        values[name] = value;
        return value;
    }
    int32_t findValue(const char* name, UPlugValueInterface** value) override
    {
        ++lookups;
        auto found = values.find(name);
        *value = found == values.end() ? nullptr : found->second->getValueInterface();
        return *value ? kCmResultOk : kCmResultFalse;
    }
    int32_t valueChanged(UPlugValueInterface*, int32_t) override { return kCmResultOk; }
    int32_t createView(const char* name, const URect& rect, CmUnknownInterface** view) override
    {
        asked.push_back(std::string(name) + "@" + std::to_string(rect.left) + "," + std::to_string(rect.top));
        *view = std::strcmp(name, "Custom") == 0 ? (new FakePlugView)->getUnknown() : nullptr;
        return kCmResultOk;
    }
    int32_t testCondition(const char* word) override { return std::strcmp(word, "Stereo") == 0 ? 0 : 1; }
    UPlugValueOwner* owner() { return this; }

    std::map<std::string, UHostValue*> values;
    std::vector<std::string> asked;
    int lookups = 0;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (sameInterfaceID(iid, kPlugValueOwnerIID)) {
            faceAddRef();
            *object = owner();
            return kCmResultOk;
        }
        if (factory_ && sameInterfaceID(iid, kPlugViewFactoryIID)) {
            faceAddRef();
            *object = static_cast<UPlugViewFactory*>(this);
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }

private:
    bool factory_;
};

} // namespace lumetra::testing
