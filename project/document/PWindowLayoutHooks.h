#pragma once
// A project's own window layout, reached through a hook that the window layer installs:
// the document keeps the layout as an object it does not know (a window layout), and
// without the hook (lumetra-cli) it keeps the stored bytes and writes them back.

#include <cstdint>

namespace lumetra {

class CmObject;
class FArchive;
class MRoot;

class PWindowLayoutHooks {
public:
    virtual ~PWindowLayoutHooks() = default;

    // The class name of the layout objects (the "WindowLayouts" root's class).
    virtual const char* getLayoutClassName() const = 0;
    // The windows of the root's project as a new layout (the caller's reference), or none.
    virtual CmObject* captureLayout(MRoot* root) = 0;
    // An older document's list of layouts with the index of its own (the archive stands
    // after the document's texts): that layout (the caller's reference), or none.
    virtual CmObject* readLegacyLayouts(FArchive& archive) = 0;
    // A stored layout will restore the project window that is about to be made.
    virtual void beginRestore() = 0;
    // Gives the new project window its stored place, or shows it where it would open;
    // true when the layout restored it.
    virtual bool restoreMainWindow(CmObject* window, MRoot* root, CmObject* layout) = 0;
    // Once the project window is open: the layout's other windows; false when the layout
    // could not be applied (not captured, or taken on a larger desktop).
    virtual bool applyLayout(MRoot* root, CmObject* layout) = 0;

    // The installed hooks, or none.
    static PWindowLayoutHooks* get();
    static void install(PWindowLayoutHooks* hooks);
};

} // namespace lumetra
