#pragma once
// Files that the program keeps for itself in the settings folder ("<name>.<extension of
// the file type>"): what the archive formats share to save and load one.

#include "persistence/files/ProgramFileTypes.h"

#include <functional>
#include <string>

namespace lumetra {

class FStream;

// The native path of the file in the settings folder (made when missing); "" when the
// host has no settings folder.
std::string settingsFilePath(const char* name, FProgramType type);

// Writes the file through body, into a temporary file beside it that is renamed over the
// old one only when body and the close succeeded; otherwise the old file stays and, when
// given, reason says in a sentence what failed. A private file (the settings store, which
// may hold a proxy's password) is readable by its user alone, whatever the old file allowed.
bool saveSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body,
                      std::string* reason = nullptr, bool privateFile = false);
// The same for a file that must not exist yet: the temporary file takes the name only
// when no item has it, so an existing file is never replaced (false).
bool saveNewFile(const std::string& path, const std::function<bool(FStream&)>& body);
// Opens the file for reading and hands it to body; false when it does not open, body
// fails or the close reports an error.
bool loadSettingsFile(const std::string& path, const std::function<bool(FStream&)>& body);

} // namespace lumetra
