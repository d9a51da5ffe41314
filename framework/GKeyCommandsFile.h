#pragma once
// The key commands file: the user's key assignments and macros, kept as the XML object
// file "Key Commands.xml" (root "KeyCommands") in the settings folder. "Key Commands.bin"
// beside it, the binary record form, is read only when the XML file is missing or
// unreadable. The settings store drives both: its load hook reads, its save hook writes.

#include <string>

namespace lumetra {

class GCommandManager;

// The settings load hook: the XML file, else the binary one. A binary file that cannot be
// read is reported and left as it is.
void loadKeyCommands();
// Writes the XML file through a temporary file; the old file stays when the write fails
// and, when given, reason says why.
bool saveKeyCommands(GCommandManager& manager, std::string* reason = nullptr);
// The binary form, written the same safe way; and read (false with the alert when a
// record cannot be read).
bool saveBinaryKeyCommands(GCommandManager& manager, const std::string& path);
bool loadBinaryKeyCommands(GCommandManager& manager, const std::string& path);
std::string binaryKeyCommandsPath();

// Registers the load and save hooks with the settings store.
void registerKeyCommandsHooks();

} // namespace lumetra
