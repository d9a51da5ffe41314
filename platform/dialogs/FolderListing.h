#pragma once
// The entries of one folder as a file dialog lists them: sub-folders first, then files,
// each group in name order (letters compared without case, then byte by byte). Hidden
// entries (names starting with ".") are left out; a link counts as what it points to.

#include <string>
#include <vector>

namespace lumetra::dialogs {

struct FolderEntry {
    std::string name; // UTF-8, as the file system holds it
    bool folder = false;
};

// False, with the system's reason in `error`, when the folder cannot be read; the entries
// are then empty.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& error);

// The parent of a native folder path ("/" stays "/").
std::string parentFolder(const std::string& folder);
// The folder path with a name below it.
std::string childPath(const std::string& folder, const std::string& name);

} // namespace lumetra::dialogs
