#pragma once
// FFileWalker: a depth-first walk over folders of the native file system. Every entry of
// one folder comes before those of its sub-folders, and the sub-folder found last is
// listed first. Links are never answered (listings leave them out); packages and folders
// marked not to be descended are answered but not listed.

#include "foundation/containers/CmLinkedList.h"

#include <cstdint>

namespace lumetra {

class FNFileIterator;
class FNPath;
class FPath;

struct FFileWalker {
    // Starts at the folder and takes over the caller's reference to it; with null, at the
    // roots of all mounted volumes.
    explicit FFileWalker(FNPath* folder);
    // Starts at the roots of the mounted volumes of the kinds in mask.
    explicit FFileWalker(int32_t mask);
    FFileWalker(const FFileWalker&) = delete;
    FFileWalker& operator=(const FFileWalker&) = delete;
    ~FFileWalker();

    // The next entry (valid until the next call; copy what you keep), or null at the end.
    FPath* next();
    // Starts again from the start folders.
    void reset();
    // Adds the roots of the mounted volumes of those kinds to the start folders.
    void addVolumes(int32_t mask);

    FNFileIterator* listing = nullptr;
    CmLinkedList pending; // folders still to list, a stack at the front
    CmLinkedList start;
    FNPath* current = nullptr;
};

} // namespace lumetra
