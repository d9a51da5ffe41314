#pragma once
// The missing-files panel "Resolve Missing Files", which the pool opens for the media files
// it cannot find: one row per missing file, found again by a search by name, by choosing
// the file or by choosing a folder that holds it. Every file found goes back to the pool,
// and the way it moved is tried on the other missing files at once.

#include "ui/controls/UDialog.h"

#include <string>
#include <vector>

namespace lumetra {

class FNPath;
class FNPathMapper;
class PPool;
class PRowList;

class PMissingFilesPanel : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PMissingFilesPanel, UModalDialog)
public:
    static const URect kFrame;
    static constexpr uint32_t kStyle = 211;
    enum Tag : int32_t { kClose = 1999, kLocate = 2000, kFolder = 2001, kSearch = 2002 };
    enum Mode : int32_t { kModeSearch = 0, kModeLocate = 1, kModeFolder = 2 };
    // Above this many rows the relocation of the remaining files shows a progress display.
    static constexpr int32_t kProgressThreshold = 30;
    static constexpr const char* kDefaultPathKey = "Search Default Path";

    PMissingFilesPanel() : PMissingFilesPanel(kFrame, nullptr) {}
    PMissingFilesPanel(const URect& frame, PPool* pool);
    ~PMissingFilesPanel() override;

    void addMissingFile(const FNPath& path);
    void resolve(int32_t mode);
    void applyMapper(const FNPathMapper& mapper);

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    PRowList* getList() const { return list_; }
    int32_t countMissing() const { return int32_t(missing_.size()); }
    const FNPath* getMissing(int32_t index) const { return missing_[size_t(index)]; }
    // Whether the panel closed itself or was closed (tests).
    bool isClosed() const { return closed_; }
    void close() override;

    // The pool's relocation; tests put a stand-in in its place.
    using Relocate = bool (*)(PPool* pool, FNPath* oldPath, FNPath* newPath);
    static void setRelocate(Relocate relocate);

private:
    bool relocate(FNPath* item, FNPath* candidate);
    void removeRow(int32_t row);

    PPool* pool_; // not retained
    PRowList* list_;
    std::vector<FNPath*> missing_; // owned, in row order
    bool closed_ = false;
};

// Fills (or empties) the pool's hook that runs the panel.
void installAppPoolHooks(bool on);

void registerMissingFilesPanelClass();

} // namespace lumetra
