#pragma once
// The online help: the map from help keys to pages of the application's help book, read
// from "help map.txt" in the bundle's Contents/Help, and the opening of a page (F1, help
// buttons) or of a PDF of the documentation. Pages and documents are opened by the
// desktop's opener from files inside the book or the documentation folder only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/object/FShared.h"

namespace lumetra {

class UOnlineHelp : public FShared {
    LUMETRA_DECLARE_CLASS(UOnlineHelp, FShared)
public:
    // Keys and pages (the section prefix included) hold at most this many characters; a
    // longer one's entry is ignored.
    static constexpr size_t kMaxText = 255;

    UOnlineHelp() = default;
    ~UOnlineHelp() override;
    CmObject* clone() const override { return nullptr; }

    // Creates the online help when there is none, then reads the bundle's map file.
    static bool load();
    // The online help; null before load.
    static UOnlineHelp* get();
    // Releases the online help (the shut-down hook does).
    static bool shutDown();

    // Reads a map file; false when it cannot be opened or a page holds a ':' (the entries
    // before it stay). The help folder becomes the file's folder.
    bool loadFile(const std::string& path);
    // Parses map text into the current map; false at a ':' inside a page.
    bool parse(const char* data, size_t size);

    // Opens the page of the key; see the map's rules. True when the key was handled.
    bool showHelp(const char* key);
    // Opens the PDF of that name from the documentation folder, in the interface language
    // when there is one of it.
    bool showPDF(const char* name);
    // The same in the given language ("us" and empty: the plain name); letters only.
    bool showPDF(const char* name, const char* language);

    // The stored page of a key (with its section prefix); null when absent.
    const std::string* findPage(const std::string& key) const;
    int32_t countEntries() const { return int32_t(map_.size()); }
    const std::vector<std::string>& getSections() const { return sections_; }
    const std::string& getHelpFolder() const { return helpFolder_; }
    void setHelpFolder(const std::string& folder) { helpFolder_ = folder; }

    // The documentation folders, local first (tests point them elsewhere).
    static void setDocumentFolders(const std::vector<std::string>& folders);

private:
    void addEntry(const std::string& key, const std::string& page);

    std::string helpFolder_;
    std::map<std::string, std::string> map_;
    std::vector<std::string> sections_;
};

// Registers the class, the shut-down hook and F1's route to the online help.
void registerOnlineHelpClass();

} // namespace lumetra
