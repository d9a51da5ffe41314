#pragma once
// The settings store lives in a library above the persistence layer. Code below it (the
// remembered folders of paths, the native file system's default folder) reaches the store
// through this interface, which the store's library installs when it registers. Until then
// nothing is remembered and nothing is found.

namespace lumetra {

class FSettingsAccess {
public:
    virtual ~FSettingsAccess() = default;

    // A string entry of the named section of version 0 (made when missing); false when
    // the store has no section to give (it was closed).
    virtual bool setString(const char* section, const char* name, const char* text) = 0;
    // The text of that string entry, lent until the entry changes; null when there is none.
    virtual const char* getString(const char* section, const char* name) = 0;
    // Functions the store calls after the settings were applied and before they are saved.
    virtual void addLoadHook(void (*hook)()) = 0;
    virtual void addSaveHook(void (*hook)()) = 0;

    // The installed store, or null.
    static FSettingsAccess* get() { return installed_; }
    static void install(FSettingsAccess* access) { installed_ = access; }

private:
    static inline FSettingsAccess* installed_ = nullptr;
};

} // namespace lumetra
