#pragma once
// The key command editor's panel, and the export and import its "Export" and "Import"
// buttons run: an XML object file of the whole manager ("KeyCommands", type "key") or of
// its macros only ("MacroCommands", type "mac"), and, for import, the older line-based key
// commands text file, which is read but never written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/windows/UKeyCode.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CmLinkedList;
class FMessage;
class GCommand;
class GCommandManager;
class UControl;
class UKeyCodeEdit;
class ULabel;
class UStringList;
class UStringListWithTranslation;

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

// The key command editor's panel: the categories, the commands of the selected category
// and the keys assigned to the selected command, a key entry with the name of the key's
// current holder, and the buttons that assign, remove and reset keys, export and import
// key commands and list every assignment. Every change reaches the manager at once.
class UScheme;

// A push button's width for its title: the width given, or more when the title needs it.
int32_t fittedWidth(UScheme* scheme, const char* title, int32_t width, int32_t height);

class GCommandEditorView : public UView {
    LUMETRA_DECLARE_CLASS(GCommandEditorView, UView)
public:
    // Tags of the panel's tagged values.
    static constexpr int32_t kTagCommands = 1000;
    static constexpr int32_t kTagCategories = 1001;
    static constexpr int32_t kTagKeys = 1002;
    static constexpr int32_t kTagAssign = 1003;
    static constexpr int32_t kTagRemove = 1004;
    static constexpr int32_t kTagReset = 1005;
    static constexpr int32_t kTagImport = 1006;
    static constexpr int32_t kTagExport = 1007;
    static constexpr int32_t kTagShowList = 1008;
    static constexpr int32_t kKeysBottom = 106;
    static constexpr int32_t kLabelTop = 112;
    static constexpr int32_t kEntryTop = 132;

    GCommandEditorView() = default;
    GCommandEditorView(const URect& frame, GCommandManager& manager);
    ~GCommandEditorView() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "SelectCommand" with the string attributes "Category" and "Title".
    bool handleMessage(FMessage* message) override;

    void fillCategories();
    void fillCommands();
    void fillKeys();
    GCommand* getSelectedCommand(int32_t row) const;
    void assignKey();
    bool confirmReassign(const UKeyCode& key);
    void removeKey();
    void resetCommandKeys();
    void resetAllKeys(bool ask);
    void showKeyList();

    // The save selector offers "Key Commands File", and "Macro Commands File" when a
    // "Macro" category exists; the chosen type decides what is written. True when the
    // writer succeeded.
    bool exportKeyCommands();
    // The open selector offers both types. True when an XML file was loaded.
    bool importKeyCommands();
    // The panel reloads from the manager (what a change the manager reports does).
    virtual void reloadLists();

    GCommandManager& getManager() const { return *manager_; }
    GCommand* getCurrentCommand() const { return current_; }
    int32_t getCategoryRow() const { return categoryRow_; }
    int32_t getCommandRow() const { return commandRow_; }
    int32_t getKeyRow() const { return keyRow_; }
    UStringListWithTranslation* getCategoriesList() const { return categories_; }
    UStringListWithTranslation* getCommandsList() const { return commands_; }
    UStringList* getKeysList() const { return keys_; }
    UKeyCodeEdit* getKeyEntry() const { return keyEntry_; }
    ULabel* getInfoLabel() const { return info_; }
    UView* getKeyboardArea() const { return keyboard_; }
    // The six buttons by tag (1003 … 1008); null for another tag.
    UControl* getButton(int32_t tag) const;
    // The key of the key entry: its text read back with translated names.
    UKeyCode getEntryKey() const;
    // The texts of the keys list, in order.
    std::vector<std::string> keyTexts() const;

    // The record list of every assignment as "Show List" shows it: translated category
    // name, display name, key; shared records (the caller releases them with the list).
    static void collectKeyRecords(GCommandManager& manager, CmLinkedList& records);

private:
    void layout();
    void selectCategoryRow(int32_t row);
    void setMenuKeyOfLastRow();
    void clearEntry();
    std::string translatedText(const UKeyCode& key) const;

    GCommandManager* manager_ = nullptr;
    int32_t categoryRow_ = 0;
    int32_t commandRow_ = -1;
    GCommand* current_ = nullptr;
    UStringListWithTranslation* categories_ = nullptr;
    UStringListWithTranslation* commands_ = nullptr;
    UStringList* keys_ = nullptr;
    int32_t keyRow_ = -1;
    UKeyCodeEdit* keyEntry_ = nullptr;
    ULabel* info_ = nullptr;
    UView* keyboard_ = nullptr;
    UControl* buttons_[6] = {};
};

void registerCommandEditorViewClass();

} // namespace lumetra
