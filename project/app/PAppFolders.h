#pragma once

#include <string>
#include <vector>

namespace lumetra {

// Earlier builds kept the program's settings and data under its window name ("Lumetra Kiv")
// while the command line used "Lumetra", so neither saw the other's scripts, key commands or
// settings. Both now use one folder; what an earlier build left is moved there once.
struct PAppFolderMove {
    std::vector<std::string> moved; // entries now in the shared folders
    std::vector<std::string> kept;  // entries left where they were: the shared folder has its own
};

// Moves every entry of `earlier` under the user's settings and data folders into `name`'s
// folder of the same kind, and the settings file "<earlier> Defaults" to "<name> Defaults";
// an entry the new place already holds stays where it was, so nothing is lost. An emptied
// earlier folder is removed.
PAppFolderMove moveEarlierFolders(const char* earlier, const char* name);

} // namespace lumetra
