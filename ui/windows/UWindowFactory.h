#pragma once
// Window factories and window states. A factory makes and restores the windows of one
// kind; every subsystem that owns a kind of window registers one with the window manager.
// A window state is one window of a layout: the factory's identifier with the window's
// saved attributes, or, in states read from the oldest layout form, a block of binary
// window state.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {

class FArchive;
class FAttributes;
class FByteStream;
class UWindow;

class UWindowFactory : public FShared {
    LUMETRA_DECLARE_CLASS(UWindowFactory, FShared)
public:
    // Registers the factory with the window manager, which keeps a reference. Destroying
    // it does not unregister it: its owner calls UWindowManager::removeFactory first.
    UWindowFactory();
    ~UWindowFactory() override = default;

    // The identifier that layouts store.
    virtual const char* getFactoryId() const = 0;
    virtual bool isFactoryOf(UWindow* window) const = 0;
    // Whether applying a layout with this context may close the window.
    virtual bool acceptsWindow(UWindow* window, CmObject* context) const = 0;
    // The window to restore into (new, or one the factory reuses); null by default.
    virtual UWindow* createWindow(CmObject* context);
    // createWindow, the window's binary state, marked placed, shown.
    virtual UWindow* restoreWindowFromStream(FByteStream& stream, CmObject* context);
    // createWindow, the window's attributes, marked placed, shown.
    virtual UWindow* restoreWindowFromAttributes(FAttributes& attributes, CmObject* context);
    // The window's saveAttributes; factories may save more.
    virtual bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context);
};

class UWindowState : public FShared {
    LUMETRA_DECLARE_CLASS(UWindowState, FShared)
public:
    // The largest block of binary state a stored state may carry.
    static constexpr int32_t kMaxStateLength = 0xFFFFF;

    explicit UWindowState(const char* factoryId = nullptr);
    ~UWindowState() override;
    UWindowState(const UWindowState&) = delete;
    UWindowState& operator=(const UWindowState&) = delete;

    const CmStr& getFactoryId() const { return factoryId_; }
    // The factory's saveWindowAttributes into the state's record (made or emptied first).
    bool captureWindow(UWindowFactory* factory, UWindow* window, CmObject* context);
    // Through the registered factory of the state's identifier; null when none is
    // registered or it makes no window.
    UWindow* restoreWindow(CmObject* context);

    // "Factory ID" and the sub-record "State".
    bool saveAttributes(FAttributes& record) override;
    bool loadAttributes(FAttributes& record) override;
    // The oldest stored form: the factory ID, a 32-bit length (0 ... kMaxStateLength),
    // the bytes. The byte order of the state data is the caller's (the layout's).
    bool read(FArchive& archive) override;

    FAttributes* getStateRecord() const { return record_; }
    FMemoryStream& getStateData() { return data_; }
    const FMemoryStream& getStateData() const { return data_; }

private:
    CmStr factoryId_;
    FMemoryStream data_;
    FAttributes* record_ = nullptr; // one reference
};

void registerWindowStateClasses();

} // namespace lumetra
