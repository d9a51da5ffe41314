#pragma once
// The component manager: the process-wide list of component descriptions through which
// services such as compression engines are registered and found by category, index or
// class identifier.

#include "foundation/misc/UniqueID.h"

#include <cstdint>
#include <string>

namespace lumetra {

class CmObject;

// Makes a new instance for the given context; the caller owns its one reference.
using FComponentFactory = CmObject* (*)(CmObject* context);

struct FComponent {
    FComponentFactory factory = nullptr;
    int32_t flags = 0;
    std::string name;
    std::string category;
    UniqueID uid;
};

class FComponentManager {
public:
    // Adds a description; the list stays ordered by category, then name (a new entry
    // goes after equal ones).
    static void registerComponent(const char* category, const char* name, int32_t flags,
                                  FComponentFactory factory, const UniqueID& uid);
    // A new instance from the component at index among those of the category; null when
    // there is none. The caller checks its class and releases it when it does not fit.
    static CmObject* createComponentAt(CmObject* context, const char* category, int32_t index);
    // A new instance from the component with that class identifier; null when none.
    static CmObject* createComponentByUID(CmObject* context, const UniqueID& uid);
    // The number of components of a category.
    static int32_t countComponents(const char* category);
    // Empties the list (tests).
    static void resetForTesting();
};

} // namespace lumetra
