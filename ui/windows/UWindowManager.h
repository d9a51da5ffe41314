#pragma once
// The window manager's layout state: whether a window layout is being captured or
// restored, during which windows save and load their layout attributes, and the window
// factories that store and reopen the windows of a layout. Nothing captures or restores
// whole layouts yet: callers bracket a layout and call the factories themselves.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class UWindowManager {
public:
    static bool isLayoutInProgress() { return layoutInProgress(); }
    // Brackets a capture or a restore of a layout.
    static void setLayoutInProgress(bool on) { layoutInProgress() = on; }

    // Factories are not retained: each leaves the list when it is destroyed.
    static void registerFactory(UWindowFactory* factory)
    {
        if (factory && std::find(factories().begin(), factories().end(), factory) == factories().end())
            factories().push_back(factory);
    }
    static void unregisterFactory(UWindowFactory* factory) { std::erase(factories(), factory); }
    // The first factory with that identifier, or null.
    static UWindowFactory* findFactory(const char* id)
    {
        for (UWindowFactory* factory : factories())
            if (id && std::strcmp(factory->getFactoryId(), id) == 0)
                return factory;
        return nullptr;
    }
    // The first factory that answers for the window, or null.
    static UWindowFactory* findFactoryOf(UWindow* window)
    {
        for (UWindowFactory* factory : factories())
            if (factory->isFactoryOf(window))
                return factory;
        return nullptr;
    }

private:
    static bool& layoutInProgress()
    {
        static bool inProgress = false;
        return inProgress;
    }
    static std::vector<UWindowFactory*>& factories()
    {
        static auto* list = new std::vector<UWindowFactory*>;
        return *list;
    }
};

} // namespace lumetra
