#pragma once
// A preference whose setting is a folder path: the current path the program uses, the
// default path that Defaults brings back at once, and, while the preferences dialog shows
// it, a path selector. The settings store keeps the path as an "FNPath" object entry.

#include "framework/GPreference.h"

namespace lumetra {

class FNPath;
class UPathSelectorView;

class GPathPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GPathPreference, GPreference)
public:
    static constexpr int32_t kSelectorFlags = 0x21;

    // No paths and no editor: the creator gives both paths with setPaths.
    GPathPreference() = default;
    // Clones of both paths; no editor.
    GPathPreference(const GPathPreference& other);
    GPathPreference& operator=(const GPathPreference&) = delete;
    ~GPathPreference() override;
    CmObject* clone() const override { return new GPathPreference(*this); }

    // Both are retained; a null keeps the old one.
    void setPaths(FNPath* current, FNPath* defaultPath);
    FNPath* getCurrentPath() const { return current_; }
    FNPath* getDefaultPath() const { return default_; }
    UPathSelectorView* getEditor() const { return editor_; }

    // A selector two button heights high, label above the field, folder mode, showing the
    // current path; the dialog owns it.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void closeEditor() override { editor_ = nullptr; }
    // The current path changes at once, and the editor shows it.
    void resetToDefault() override;
    void apply() override;
    bool isItem() const override { return true; }
    // Without a current path there is nothing to store, load or save.
    void setKey(const char* section, const char* key) override;
    void save() override;
    void load() override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    FNPath* current_ = nullptr;
    FNPath* default_ = nullptr;
    UPathSelectorView* editor_ = nullptr; // not retained
};

void registerPathPreferenceClass();

} // namespace lumetra
