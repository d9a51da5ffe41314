#include "foundation/text/UTranslator.h"

#include <cstring>
#include <vector>

namespace lumetra {

UTranslator& UTranslator::instance()
{
    // Created on first use and never destroyed: translated records keep pointers into it.
    static UTranslator* translator = new UTranslator;
    return *translator;
}

const char* UTranslator::translate(const char* english) const
{
    if (!english)
        return english;
    auto it = dictionary_.find(english);
    return it == dictionary_.end() ? english : it->second.c_str();
}

bool UTranslator::isLanguage(const char* code) const
{
    return code && std::strcmp(language_, code) == 0;
}

void UTranslator::addTranslation(const char* english, const char* translated)
{
    if (english && translated)
        dictionary_.emplace(english, translated);
}

void UTranslator::setLanguage(const char* code)
{
    if (!code || std::strlen(code) != 2)
        return;
    language_[0] = code[0];
    language_[1] = code[1];
}

void UTranslator::resetForTesting()
{
    // Records translated earlier keep pointing at the old texts: keep them alive.
    static auto* retired = new std::vector<std::unordered_map<std::string, std::string>>;
    retired->push_back(std::move(dictionary_));
    dictionary_.clear();
    setLanguage("us");
}

} // namespace lumetra
