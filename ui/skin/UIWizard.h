#pragma once
// The skin wizard: the process-wide owner of the current skin description and of the
// condition symbols that skins test ("variant" and "include" elements).

#include "foundation/text/CmStr.h"

#include <string>

namespace lumetra {

class UDescriptionClient;
class UIDescription;

class UIWizard {
public:
    UIWizard();
    UIWizard(const UIWizard&) = delete;
    UIWizard& operator=(const UIWizard&) = delete;
    virtual ~UIWizard();

    // Made on first call; the symbols the translator kept are added then.
    static UIWizard& instance();
    // Tests: the instance's description and symbols dropped.
    static void resetForTests();

    // Never null: an empty description is made on first use.
    UIDescription* getDescription();
    // Retains the new description and releases the old; the new one's scheme cursors are
    // read then.
    void setDescription(UIDescription* description);

    // Appended unless the symbols already contain the word.
    void addSymbol(const char* word);
    // A substring test on the symbols.
    bool hasSymbol(const char* word) const;
    // Words left to right: "NOT", "AND", "OR" alone and case-sensitive; any other word is
    // true when the client answers it or it is a symbol.
    bool checkCondition(const char* text, UDescriptionClient* client) const;

private:
    UIDescription* description_ = nullptr;
    std::string symbols_;
};

} // namespace lumetra
