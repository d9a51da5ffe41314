#pragma once
// The window factory that stores effect editor windows in window layouts and opens them again: an
// editor is known by its effect's slot (kind, channel, slot), so a layout reopens the editor of
// whatever effect sits in that slot then, and nothing when the slot is empty.

#include <cstdint>

#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class ANEffect;
class FAttributes;

class ZOVFXEditorFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(ZOVFXEditorFactory, UWindowFactory)
public:
    static constexpr const char* kFactoryId = "ZOVFXEditor";
    static constexpr int32_t kInsertEditorTag0 = 5034;

    // The process-wide one, registered with the window manager on first use.
    static ZOVFXEditorFactory* instance();

    const char* getFactoryId() const override { return kFactoryId; }
    // A window whose first child is an effect editor of either kind.
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow*, CmObject*) const override { return true; }
    // Four 32-bit integers (unused, channel, slot, kind), then the window's state.
    UWindow* restoreWindowFromStream(FByteStream& stream, CmObject* context) override;
    // "Channel", "Index" and "FxType" (0 when missing), then the window's attributes.
    UWindow* restoreWindowFromAttributes(FAttributes& attributes, CmObject* context) override;
    // False for a window without an effect editor.
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context) override;

    // True for a slot the plug-in manager has: kinds 0 (send), 1 (master), 2 (channel insert) and
    // 4 (instrument), within the kind's slot and channel ranges.
    static bool isSlot(int32_t kind, int32_t channel, int32_t slot);
    // The editor of the slot's effect, open (raised when it was), or null.
    static UWindow* openEditorOf(int32_t kind, int32_t channel, int32_t slot);
    // The effect whose editor the window shows, or null.
    static ANEffect* effectOf(UWindow* window);
};

void installZOVFXEditorFactory();

} // namespace lumetra
