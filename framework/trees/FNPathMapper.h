#pragma once
// Finds files that have moved. Learned from one located file (its old and its new path),
// a mapper translates other old paths the same way; failing that, it looks for a file by
// name in its search folders (the folder of the located file, folders the user chose and
// the sub-folders below them). It knows nothing of projects, only of native paths.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FNPath;

class FNPathMapper : public CmObject {
    LUMETRA_DECLARE_CLASS(FNPathMapper, CmObject)
public:
    // addSearchFolders lists a folder and its sub-folders this many levels down; the
    // folders one level further are added without being listed.
    static constexpr int32_t kListedDepth = 3;

    // Not mapped, no search folders.
    FNPathMapper() = default;
    // Search folder 0 is the folder of the new path; then the translation from the old
    // location to the new one is learned (nothing when the paths share no tail).
    FNPathMapper(const FNPath* oldPath, const FNPath* newPath);
    // Search folder 0 is the path itself when it is a folder, else its folder.
    explicit FNPathMapper(const FNPath* path);
    // Copies of the prefixes and of the search folders.
    FNPathMapper(const FNPathMapper& other);
    FNPathMapper& operator=(const FNPathMapper&) = delete;
    ~FNPathMapper() override;
    CmObject* clone() const override { return new FNPathMapper(*this); }

    // Appends the folder (none: search folder 0) and, breadth first, its sub-folders
    // that are no links, each once. False when the folder does not exist.
    bool addSearchFolders(const FNPath* folder);
    // The path under the new prefix when it begins with the old one (ignoring case); a new
    // path of the same kind, or none.
    FNPath* map(const FNPath* path) const;
    // Where the path's file would be in search folder index; from index 1 on, unless
    // anyFolder, only inside a folder named like the path's own folder. New, or none.
    FNPath* getCandidate(const FNPath* path, int32_t index, bool anyFolder) const;
    // The mapped path, else the first candidate of the search folders, that exists (a
    // folder path as a folder, a file path as a file). New, or none.
    FNPath* resolve(const FNPath* path, bool anyFolder) const;

    bool isMapped() const { return mapped_; }
    const CmStr& getOldPrefix() const { return oldPrefix_; }
    const CmStr& getNewPrefix() const { return newPrefix_; }
    int32_t getSearchFolderCount() const { return int32_t(searchFolders_.size()); }
    const FNPath* getSearchFolder(int32_t index) const;

private:
    bool holdsFolder(const FNPath& folder) const;
    void learn(const FNPath& oldPath, const FNPath& newPath);

    bool mapped_ = false;
    CmStr oldPrefix_;
    CmStr newPrefix_;
    std::vector<FNPath*> searchFolders_; // counted
};

void registerPathMapperClass();

} // namespace lumetra
