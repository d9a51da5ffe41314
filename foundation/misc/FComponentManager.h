#pragma once
// The component manager: the process-wide registry of creatable components, kept by
// category and name (track kinds, processes, codecs, compression engines, and the classes
// of plug-in modules), and of view components that make a view for a data object of a
// class. Components are found by category and position or name, by class identifier, or
// for an object's class, and make new instances.
//
// Plug-in modules and the settings that remember which components the user enabled live
// in the layer above; it installs itself here (setModules) at start-up. Without it no
// modules are scanned and every component is available.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/misc/UniqueID.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FComponentListener;

// Makes a new instance for the given context; the caller owns its one reference.
using FComponentFactory = CmObject* (*)(CmObject* context);
// Makes a view for a data object inside a parent view; the caller owns it.
using FViewFactory = CmObject* (*)(CmObject* data, CmObject* parent);

class FComponent : public CmObject {
    LUMETRA_DECLARE_CLASS(FComponent, CmObject)
public:
    static constexpr int32_t kOneInstance = 1;
    static constexpr int32_t kAnyNumber = 0x7FFFFFFF;

    // No category, name or factory; one instance.
    FComponent() = default;
    // Without a class identifier the identifier is all zero. Available.
    FComponent(const char* category, const char* name, FComponentFactory factory, int32_t flags,
               const UniqueID* classId);
    FComponent(const FComponent& other);
    CmObject* clone() const override { return new FComponent(*this); }
    // By category, then name; -1, 0 or 1. Another object compares by identity.
    int32_t compare(const CmObject* other) const override;

    // Built-in components report the program's own texts; plug-in classes their module's.
    virtual const char* getVendor() const;
    virtual const char* getUrl() const;
    virtual const char* getEmail() const;
    virtual void getModuleName(CmStr& out) const;
    // A new instance for the context (null when the factory makes none); a made instance
    // marks the component available.
    virtual CmObject* create(CmObject* context);

    const CmStr& getName() const { return name_; }
    const CmStr& getCategory() const { return category_; }
    int32_t getFlags() const { return flags_; }
    const UniqueID& getClassId() const { return classId_; }
    bool isAvailable() const { return available_.load(std::memory_order_relaxed); }
    // A change counts among the manager's changes (FComponentManager::changeCount).
    void setAvailable(bool available);

protected:
    FComponentFactory factory_ = nullptr;
    int32_t flags_ = kOneInstance;
    CmStr name_;
    CmStr category_;
    UniqueID classId_;
    std::atomic<bool> available_{true};
};

class FViewComponent : public CmObject {
    LUMETRA_DECLARE_CLASS(FViewComponent, CmObject)
public:
    FViewComponent() = default;
    FViewComponent(const char* dataClass, const char* category, const char* title, FViewFactory factory);
    FViewComponent(const FViewComponent&) = default;
    CmObject* clone() const override { return new FViewComponent(*this); }

    const CmStr& getTitle() const { return title_; }
    const CmStr& getDataClass() const { return dataClass_; }
    const CmStr& getCategory() const { return category_; }
    FViewFactory getFactory() const { return factory_; }

private:
    CmStr title_;
    CmStr dataClass_;
    CmStr category_;
    FViewFactory factory_ = nullptr;
};

// What the manager needs of the module layer above it.
class FComponentModules {
public:
    // Registers the components of modules not seen before; answers how many modules.
    virtual int32_t scanModules() = 0;
    // Whether the user left the component enabled (true without an entry).
    virtual bool readAvailability(const char* category, const char* name) = 0;
    virtual bool writeAvailability(const char* category, const char* name, bool available) = 0;

protected:
    ~FComponentModules() = default;
};

class FComponentManager {
public:
    // Makes a component and adds it. The class identifier as 32 hexadecimal digits, or
    // null for none (a text that is not an identifier gives none too).
    static FComponent* registerComponent(const char* category, const char* name, int32_t flags,
                                         FComponentFactory factory, const UniqueID& uid);
    static FComponent* registerComponent(const char* category, const char* name, int32_t flags,
                                         FComponentFactory factory, const char* classIdText = nullptr);
    // Takes over the component: reads its availability, then inserts it before the first
    // component that orders after it. Answers it; null for null.
    static FComponent* addComponent(FComponent* component);
    // Takes every component the predicate picks out of the lists and releases it; answers
    // how many.
    static int32_t removeComponents(const std::function<bool(const FComponent*)>& which);

    // Goes up whenever a component is added or removed or its availability changes: a list
    // made from the components holds while it stays the same.
    static uint64_t changeCount();

    // Scans for new modules first, then answers the number of components of the category.
    static int32_t countComponents(const char* category);
    // Lookups within the category (null when there is none); the manager keeps the record.
    static FComponent* findComponent(const char* category, int32_t index);
    static FComponent* findComponent(const char* category, const char* name);
    static FComponent* findComponentByUID(const UniqueID& uid);
    // The component of the category named exactly after the object's class; else the
    // first, in name order, whose name is a class the object derives from; else null.
    static FComponent* findComponentFor(const CmObject* object, const char* category);
    // The name (null when there is no such component) and flags (1 when there is none).
    static const char* getComponentName(const char* category, int32_t index);
    static int32_t getComponentFlags(const char* category, int32_t index);

    // A new instance from the component found as above, for the context; null when there
    // is no component or it makes nothing.
    static CmObject* createComponent(CmObject* context, const char* category, const char* name);
    static CmObject* createComponentAt(CmObject* context, const char* category, int32_t index);
    static CmObject* createComponentByUID(CmObject* context, const UniqueID& uid);
    static CmObject* createComponentFor(CmObject* object, const char* category);
    // Writes the available flag of every component of the category to the settings.
    // False when no settings layer is installed or a write failed.
    static bool storeAvailability(const char* category);

    // View components, in registration order.
    static void registerViewComponent(const char* dataClass, const char* category, const char* title,
                                      FViewFactory factory);
    // A view from the index-th view component of the category for exactly the object's
    // class; when there is none or it makes none, from the index-th of those for a class
    // it derives from. Null otherwise.
    static CmObject* createView(CmObject* object, CmObject* parent, const char* category, int32_t index);
    static int32_t countViewComponents();
    // The index-th view component in registration order; null outside the list. The record
    // stays valid while the program runs.
    static const FViewComponent* getViewComponent(int32_t index);

    // Listeners are not owned; adding appends, removing takes out the first equal entry.
    static void addListener(FComponentListener* listener);
    static void removeListener(FComponentListener* listener);
    static int32_t getListenerCount();
    static FComponentListener* getListener(int32_t index);

    // The module layer; null to go without one.
    static void setModules(FComponentModules* modules);
    static FComponentModules* getModules();

    static int32_t getComponentCount();
    // Empties every list (tests); the module layer stays installed.
    static void resetForTesting();

    // Tests that need the lists empty: made, it takes the lists away (empty until it goes);
    // destroyed, it drops what was registered meanwhile and puts the taken lists back, so
    // that the process's registrations outlive the test.
    class EmptiedForTesting {
    public:
        EmptiedForTesting();
        ~EmptiedForTesting();
        EmptiedForTesting(const EmptiedForTesting&) = delete;
        EmptiedForTesting& operator=(const EmptiedForTesting&) = delete;

    private:
        std::vector<FComponent*> components_;
        std::vector<FViewComponent*> views_;
        std::vector<FComponentListener*> listeners_;
    };

private:
    friend class FComponent;
    static void noteChange();
};

} // namespace lumetra
