#include "platform/bundle/FLibraryFunctions.h"

namespace lumetra {

namespace {

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

FLibraryFunctions::FLibraryFunctions(std::initializer_list<const char*> fileNames)
{
    for (const char* fileName : fileNames) {
        auto library = std::make_unique<FDynamicLibrary>(FDynamicLibrary::SystemName{}, fileName);
        if (library->isLoaded())
            libraries_.push_back(std::move(library));
        else
            missingLibraries_.emplace_back(fileName ? fileName : "(none)");
    }
}

FLibraryFunctions::~FLibraryFunctions() = default;

void* FLibraryFunctions::find(const char* name)
{
    for (const auto& library : libraries_)
        if (void* symbol = library->getSymbol(name))
            return symbol;
    missingFunctions_.emplace_back(name);
    return nullptr;
}

std::string FLibraryFunctions::error(const char* what) const
{
    const std::string subject = what ? what : "the library";
    if (!missingLibraries_.empty())
        return subject + " (" + joined(missingLibraries_) + ") " + (missingLibraries_.size() > 1 ? "are" : "is") +
               " not installed";
    if (!missingFunctions_.empty())
        return subject + " installed " + (libraries_.size() > 1 ? "lack " : "lacks ") + joined(missingFunctions_);
    return {};
}

} // namespace lumetra
