#include "persistence/files/UFileSelector.h"

#include "foundation/containers/CmLinkedList.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/NativeText.h"
#include "persistence/files/FNFileSystem.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

namespace {

// Texts of the application's encoding as the host shows them.
std::string hostText(const char* text)
{
    CmStr value(text);
    std::string utf8;
    if (!nativetext::toUtf8(value, utf8))
        utf8 = text ? text : "";
    return utf8;
}

int16_t hideFileExtension = 1;

const FFileType* typeAt(CmContainer* types, int32_t index)
{
    CmObject* element = index >= 0 ? types->at(index) : nullptr;
    return element && element->isA("FFileType") ? static_cast<const FFileType*>(element) : nullptr;
}

// A typed name without extension gets the chosen type's; replacing a file that the
// extension now names is the user's decision, since the dialog never saw that name.
bool completeSavedName(FNPath& path, const FFileType* type)
{
    CmStr extension;
    if (!hideFileExtension || !type || !*type->getExtension() || path.getExtension(extension))
        return true;
    path.setFileType(*type);
    path.addExtension(false);
    if (!FNFileSystem::getNativeFileSystem().exists(&path))
        return true;
    const UTranslator& translator = UTranslator::instance();
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::caution;
    request.message = std::string(translator.translate("Do you want to replace ")) + path.getName() + "?";
    request.buttons = {translator.translate("Replace"), translator.translate("Cancel")};
    return dialogs::alertBackend().run(request).button == 1;
}

} // namespace

int16_t UFileSelector::getHideFileExtension() { return hideFileExtension; }
void UFileSelector::setHideFileExtension(int16_t flag) { hideFileExtension = flag; }

UFileSelector::UFileSelector(int32_t mode, const char* title, CmContainer* types, int16_t typeIndex, FPath* start)
    : mode_(mode), title_(title), types_(types), typeIndex_(typeIndex), chosenType_(typeIndex), start_(start)
{
    if (types_)
        types_->retain();
    else
        types_ = new CmLinkedList();
}

UFileSelector::~UFileSelector()
{
    types_->release();
    if (extension_)
        extension_->release();
    for (FNPath* path : chosen_)
        path->release();
}

void UFileSelector::setExtension(CmObject* extension, int32_t value)
{
    if (extension)
        extension->retain();
    if (extension_)
        extension_->release();
    extension_ = extension;
    extensionValue_ = value;
}

int32_t UFileSelector::run()
{
    for (FNPath* path : chosen_)
        path->release();
    chosen_.clear();

    dialogs::DialogRequest request;
    request.mode = static_cast<dialogs::DialogMode>(mode_);
    request.title = hostText(title_.text());
    CmIterator* it = types_->newIterator();
    while (CmObject* element = it->next()) {
        if (!element->isA("FFileType"))
            continue;
        const auto* type = static_cast<const FFileType*>(element);
        dialogs::TypeFilter filter;
        filter.description = hostText(type->getDescription());
        for (const char* extension : {type->getExtension(), type->getAltExtension()})
            if (*extension && (filter.extensions.empty() || filter.extensions[0] != extension))
                filter.extensions.emplace_back(extension);
        request.filters.push_back(filter);
    }
    delete it;
    request.filterIndex = typeIndex_;
    if (start_ && start_->isA("FNPath")) {
        FNPath folder(*static_cast<FNPath*>(start_));
        if (folder.isFile() && !(mode_ == kChooseFolder || mode_ == kChooseOrCreateFolder)) {
            CmStr base;
            if (mode_ == kSaveFile && hideFileExtension && folder.getBaseName(base))
                request.startName = hostText(base.text());
            else
                request.startName = hostText(folder.getName());
            folder.ascend();
        }
        request.startFolder = folder.nativePath();
    }
    request.option = option_;
    request.hasExtension = extension_ != nullptr;
    request.extensionValue = extensionValue_;

    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    const bool folders = mode_ == kChooseFolder || mode_ == kChooseOrCreateFolder;
    for (const std::string& native : answer.paths) {
        chosen_.push_back(new FNPath(native.c_str(), folders ? kPathFolder : kPathFile));
        if (mode_ != kOpenFiles)
            break;
    }
    if (!chosen_.empty() && answer.filterIndex >= 0)
        chosenType_ = int16_t(answer.filterIndex);
    if (mode_ == kSaveFile && !chosen_.empty() && !completeSavedName(*chosen_[0], typeAt(types_, chosenType_))) {
        chosen_[0]->release();
        chosen_.clear();
    }
    return int32_t(chosen_.size());
}

FNPath* UFileSelector::getPath(int32_t index) const
{
    return index >= 0 && index < getCount() ? chosen_[size_t(index)] : nullptr;
}

} // namespace lumetra
