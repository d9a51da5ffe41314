#include "ui/skin/UIWizard.h"

#include "foundation/text/UTranslator.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"

#include <cstring>

namespace lumetra {

namespace {

UIWizard*& instanceSlot()
{
    static UIWizard* wizard = nullptr;
    return wizard;
}

bool lookupSkinColor(const char* name, UColor& out)
{
    return UIWizard::instance().getDescription()->getSchemeColor(name, out);
}

// Tags the translator registers later reach the process-wide wizard.
void addTranslatorTag(const char* tag) { UIWizard::instance().addSymbol(tag); }

} // namespace

UIWizard::UIWizard() = default;

UIWizard::~UIWizard()
{
    if (description_)
        description_->release();
}

UIWizard& UIWizard::instance()
{
    UIWizard*& wizard = instanceSlot();
    if (!wizard) {
        wizard = new UIWizard;
        wizard->addSymbol(UTranslator::host().getSkinTags().c_str());
        UTranslatorHost::setSkinTagSink(&addTranslatorTag);
        UScheme::setSkinColorLookup(&lookupSkinColor);
    }
    return *wizard;
}

void UIWizard::resetForTests()
{
    UIWizard*& wizard = instanceSlot();
    delete wizard;
    wizard = nullptr;
}

UIDescription* UIWizard::getDescription()
{
    if (!description_)
        description_ = new UIDescription;
    return description_;
}

void UIWizard::setDescription(UIDescription* description)
{
    if (description == description_)
        return;
    if (description)
        description->retain();
    if (description_)
        description_->release();
    description_ = description;
    if (description && description->hasSchemeEntries())
        description->loadSchemeCursors();
}

void UIWizard::addSymbol(const char* word)
{
    if (word && *word && !hasSymbol(word))
        symbols_ += word;
}

bool UIWizard::hasSymbol(const char* word) const
{
    return word && symbols_.find(word) != std::string::npos;
}

bool UIWizard::checkCondition(const char* text, UDescriptionClient* client) const
{
    enum { kNone, kAnd, kOr } op = kNone;
    bool result = false;
    bool negate = false;
    std::string word;
    const char* p = text ? text : "";
    // The terminating zero ends the last word too.
    for (size_t i = 0;; ++i) {
        const char c = p[i];
        if (c != 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            word += c;
            continue;
        }
        if (word == "NOT")
            negate = !negate;
        else if (word == "AND")
            op = kAnd;
        else if (word == "OR")
            op = kOr;
        else if (!word.empty()) {
            bool value = (client && client->testCondition(word.c_str())) || hasSymbol(word.c_str());
            if (negate)
                value = !value;
            result = op == kNone ? value : op == kAnd ? (result && value) : (result || value);
            negate = false;
            op = kNone;
        }
        word.clear();
        if (c == 0)
            break;
    }
    return result;
}

} // namespace lumetra
