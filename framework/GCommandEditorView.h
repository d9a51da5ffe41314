#pragma once
// Export and import of key commands, as the key command editor's "Export" and "Import"
// buttons run them: an XML object file of the whole manager ("KeyCommands", type "key")
// or of its macros only ("MacroCommands", type "mac"), and, for import, the older
// line-based key commands text file, which is read but never written.
//
// The editor view itself (its lists and buttons) is not built yet: this class holds what
// the two buttons do, on the manager the view edits.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra {

class GCommandManager;

// The outcome of reading a key commands text file.
enum class GKeyTextResult : int32_t {
    kRead = 0,       // read to its end (it may have named no known command)
    kNotKeyFile = 1, // no marker on the second line: nothing changed
    kBadVersion = 2, // version missing, not above 0 or above 1.1: nothing changed
};

// Reads the text form into the manager; the alerts of a refusal are shown here.
GKeyTextResult readKeyCommandsText(GCommandManager& manager, std::string_view bytes);

// Writes the manager (or its macros only) as an XML object file at the path, through a
// temporary file renamed over the old one only when the write succeeded.
bool exportKeyCommandsFile(GCommandManager& manager, const std::string& path, bool macrosOnly);
// Reads the file at the path: a macro file as "MacroCommands" only; any other as
// "KeyCommands", else as the text form. True only for a successful XML load; readToEnd
// tells whether the lists need refilling (an XML load, or a text file read to its end).
bool importKeyCommandsFile(GCommandManager& manager, const std::string& path, bool macroFile, bool* changed);

// Files larger than this are not read: no key commands file comes near it.
inline constexpr int64_t kMaxKeyCommandsFileSize = 16 * 1024 * 1024;

class GCommandEditorView {
public:
    explicit GCommandEditorView(GCommandManager& manager) : manager_(manager) {}
    virtual ~GCommandEditorView() = default;

    // The save selector offers "Key Commands File", and "Macro Commands File" when a
    // "Macro" category exists; the chosen type decides what is written. True when the
    // writer succeeded.
    bool exportKeyCommands();
    // The open selector offers both types. True when an XML file was loaded.
    bool importKeyCommands();

    GCommandManager& getManager() const { return manager_; }
    // Refills the lists after an import changed the manager.
    virtual void reloadLists() { ++reloads_; }
    int32_t countReloads() const { return reloads_; }

private:
    GCommandManager& manager_;
    int32_t reloads_ = 0;
};

} // namespace lumetra
