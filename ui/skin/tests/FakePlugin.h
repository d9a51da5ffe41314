/*
 * Stands in for a plug-in so that host code can be driven and its calls examined afterwards. Each
 * class joins one or two interface faces to a CmUnknown base, and its faceAddRef and faceRelease
 * send the counting of those faces to that one base. A query adds a reference before it hands out
 * a face, and an ID the class does not know goes on to CmUnknown. The plug object hands out its
 * controller, which in turn hands out values and views. Calls are recorded in public vectors that
 * a test can read, and public fields and constructor flags choose what is refused or misreported.
 */
#pragma once
// The plug-in side the binding tests talk to, written over the face helpers: a listener
// that counts what it hears, a plug-in view that is only counted, and a controller that
// publishes host values by name, makes views by name and answers conditions.

#include "ui/skin/UPlugValue.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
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
        // Keeps the bare pointer and takes no reference. It can be compared at any time while its
        // value lives, but the entry does not keep that value alive.
        heard.push_back({value, tag});
        return kCmResultOk;
    }
    // Hands out the face without adding a reference, unlike a query for the same interface.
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

// A plug-in's view that writes every call it hears into its journal; with extended false
// it does not answer the extended view. Keys other than 'k' are refused.
class FakePlugView : public CmInterfaceFaceOf<UPlugExtendedView>, public CmUnknown {
public:
    explicit FakePlugView(bool extended = true) : extended_(extended) {}
    int32_t attached(void* window) override { return note(window ? "attached window" : "attached none"); }
    int32_t removed() override
    {
        // The callback runs before the entry is written, so a journal read from inside it does not
        // yet hold "removed".
        if (onRemoved)
            onRemoved();
        return note("removed");
    }
    int32_t idle() override { return note("idle"); }
    // std::to_string prints six decimals, so a distance of 1 is recorded as "wheel 1.000000".
    int32_t onWheel(float distance) override { return note("wheel " + std::to_string(distance)); }
    int32_t onKeyDown(int8_t character, uint8_t, uint8_t) override
    {
        // Written down before the answer is chosen, so a refused key is in the journal too.
        note(std::string("key ") + char(character));
        return character == 'k' ? kCmResultOk : kCmResultFalse;
    }
    int32_t onSize(const UPlugRect& r) override { return note("size " + text(r)); }
    int32_t draw(const UPlugRect& r) override { return note("draw " + text(r)); }
    int32_t onMouseDown(int32_t x, int32_t y) override
    {
        return note("mouse " + std::to_string(x) + "," + std::to_string(y));
    }
    int32_t onActivate() override { return note("activated"); }
    int32_t onDeactivate() override { return note("deactivated"); }
    UPlugViewInterface* face() { return this; }

    std::vector<std::string> journal;
    std::function<void()> onRemoved;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        // With extended_ false the query falls through to CmUnknown, though face() still gives the
        // view itself.
        if (extended_ && sameInterfaceID(iid, kPlugExtendedViewIID)) {
            faceAddRef();
            *object = static_cast<UPlugExtendedView*>(this);
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }

private:
    // Returns success so that a call can record itself and answer in one statement.
    int32_t note(const std::string& what)
    {
        journal.push_back(what);
        return kCmResultOk;
    }
    static std::string text(const UPlugRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    bool extended_;
};

// A plug-in controller: its values by name, its views by name, its conditions; with
// factory false it has no UPlugViewFactory.
class FakeController : public CmInterfaceFaceOf<UPlugValueOwner>,
                   public CmInterfaceFaceOf<UPlugViewFactory>,
                   public CmUnknown {
public:
    explicit FakeController(bool factory = true) : factory_(factory) {}
    ~FakeController() override
    {
        // Gives back the reference each value has had since publish created it.
        for (auto& [name, value] : values)
            value->getValueInterface()->release();
    }
    // The map keeps the reference that came with new. The returned pointer is for setting or
    // reading the value; the caller must not release it.
    UHostValue* publish(const char* name, int32_t kind)
    {
        auto* value = new UHostValue;
        value->initialize(kind);
        values[name] = value;
        return value;
    }
    int32_t findValue(const char* name, UPlugValueInterface** value) override
    {
        // Counts lookups that find nothing as well.
        ++lookups;
        auto found = values.find(name);
        *value = found == values.end() ? nullptr : found->second->getValueInterface();
        return *value ? kCmResultOk : kCmResultFalse;
    }
    int32_t valueChanged(UPlugValueInterface*, int32_t) override { return kCmResultOk; }
    int32_t createView(const char* name, const UPlugRect& rect, UPlugViewInterface** view) override
    {
        // A request for Custom at left 10, top 20 is recorded as "Custom@10,20". Any other name
        // still returns success but with a null view, so the caller has to look at the pointer.
        // The reference of a new view passes to the caller.
        asked.push_back(std::string(name) + "@" + std::to_string(rect.left) + "," + std::to_string(rect.top));
        *view = std::strcmp(name, "Custom") == 0 ? (new FakePlugView)->face() : nullptr;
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
        // Each face lies at its own address inside the object, so the cast has to pick the
        // requested one before the pointer becomes a void*. With factory_ false the ID is treated
        // as unknown.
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

// A plug-in object with a described interface: its description (view name and text) for
// every key, its controller, and its resources by name. The sizes it answers can be made to
// lie: unless kAsIs, `reportedSize` replaces the first answer, `secondSize` the count of the second, and
// `resourceLie` is added to a resource's reported size.
class FakePlugObject : public CmInterfaceFaceOf<UPlugDescriptionProvider>,
                       public CmInterfaceFaceOf<UPlugResourceProvider>,
                       public CmUnknown {
public:
    explicit FakePlugObject(std::string text = {}, const char* view = "Plug", bool resources = true)
        : text(std::move(text)), resources_(resources)
    {
        std::strncpy(viewName, view, sizeof viewName);
    }
    ~FakePlugObject() override
    {
        if (controller)
            controller->getUnknown()->release();
    }
    int32_t getController(const char* key, UPlugValueOwner** out) override
    {
        keys.push_back(std::string("controller ") + key);
        *out = nullptr;
        if (!controller)
            return kCmResultFalse;
        // The caller gets a reference of its own to release; the one held in the field stays with
        // this object.
        controller->owner()->addRef();
        *out = controller->owner();
        return kCmResultOk;
    }
    int32_t getDescription(const char* key, char* name, char* data, int32_t* size) override
    {
        keys.push_back(std::string(data ? "data " : "size ") + key);
        if (failDescription)
            return kCmResultFalse;
        if (name)
            std::memcpy(name, viewName, sizeof viewName);
        // A call without a data buffer only asks for the size; a second call with one gets the
        // text.
        if (!data) {
            *size = reportedSize != kAsIs ? reportedSize : int32_t(text.size());
            return kCmResultOk;
        }
        // With a text of 100 bytes and room for 40, 40 are copied and 40 reported. secondSize
        // changes the reported count alone, not what is copied.
        const int32_t n = std::min<int32_t>(*size, int32_t(text.size()));
        std::memcpy(data, text.data(), size_t(n));
        *size = secondSize != kAsIs ? secondSize : n;
        return kCmResultOk;
    }
    int32_t reservedResource3() override { return kCmResultNotImplemented; }
    int32_t reservedResource4() override { return kCmResultNotImplemented; }
    int32_t getResource(const char* name, void* buffer, int32_t* size) override
    {
        asked.push_back(name);
        auto found = files.find(name);
        if (found == files.end())
            return kCmResultFalse;
        const int32_t actual = int32_t(found->second.size());
        if (!buffer) {
            *size = lied(actual, resourceLie);
            return kCmResultOk;
        }
        const int32_t n = std::min(*size, actual);
        // Copies the true amount; the lie is applied only to the count reported afterwards.
        std::memcpy(buffer, found->second.data(), size_t(n));
        *size = lied(n, secondResourceLie);
        return kCmResultOk;
    }
    CmUnknownInterface* unknown() { return getUnknown(); }
    UPlugResourceProvider* resources() { return this; }

    std::string text;
    char viewName[UPlugDescriptionProvider::kViewNameSize] = {};
    FakeController* controller = nullptr; // one reference, the object's
    std::map<std::string, std::string> files;
    // Marks an honest answer. Zero can't serve for that, because it is itself a size worth
    // reporting falsely; the two resource lies are added, so there zero is the honest setting.
    static constexpr int32_t kAsIs = INT32_MIN;
    int32_t reportedSize = kAsIs;
    int32_t secondSize = kAsIs;
    int32_t resourceLie = 0;
    int32_t secondResourceLie = 0;
    bool failDescription = false;
    std::vector<std::string> keys;
    std::vector<std::string> asked;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (sameInterfaceID(iid, kPlugDescriptionProviderIID)) {
            faceAddRef();
            *object = static_cast<UPlugDescriptionProvider*>(this);
            return kCmResultOk;
        }
        if (resources_ && sameInterfaceID(iid, kPlugResourceProviderIID)) {
            faceAddRef();
            *object = static_cast<UPlugResourceProvider*>(this);
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }

private:
    // A lie that stays an int32: the fuzzer's may be near either end.
    static int32_t lied(int32_t actual, int32_t lie)
    {
        // The sum is made in 64 bits, where it can't overflow, and then clamped: 100 plus
        // INT32_MAX comes back as INT32_MAX.
        return int32_t(std::clamp<int64_t>(int64_t(actual) + lie, INT32_MIN, INT32_MAX));
    }
    bool resources_;
};

} // namespace lumetra::testing
