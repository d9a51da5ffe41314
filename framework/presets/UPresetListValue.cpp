/*
 * Turns a flat number into a list and an index and applies the object found there to the live
 * settings. A selection runs through setValue and applyPreset, while a change of the live object
 * comes back through update, which moves only the number. Storing settles the name first, then
 * makes the object and adds it, so a cancelled question leaves the lists as they were. Storing and
 * update write value_ directly, because setValue would apply a preset over the live settings.
 */
#include "framework/presets/UPresetListValue.h"

#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/presets/UPresetMenu.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UMenu.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

UTranslatedString presetNumberText{"Preset %d"};
UTranslatedString typeInNameText{"Type In Preset Name"};
UTranslatedString nameText{"Name"};
UTranslatedString overwriteQuestion{"There already is a preset named\n\"%s\"!\nDo you want to overwrite it?"};
UTranslatedString readOnlyNote{"There already is a preset named\n\"%s\"!\nIt is read only. You can not overwrite it!"};
UTranslatedString overwriteText{"Overwrite"};
UTranslatedString invalidText{"Preset is invalid!"};
UTranslatedString unusableNameText{"\"%s\" can not be the name of a preset file.\nPlease choose another name."};
UTranslatedString notStoredText{"The preset could not be stored."};
UTranslatedString notRenamedText{"The preset could not be renamed."};

// Answers the number of the button pressed. Callers take 1 as the first button and treat every
// other number as a refusal. A null second text gives an alert with one button.
int32_t runAlert(dialogs::AlertKind kind, const std::string& message, const char* first, const char* second)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = message;
    request.buttons.emplace_back(first);
    if (second)
        request.buttons.emplace_back(second);
    return dialogs::alertBackend().run(request).button;
}

// The translated text with the name in place of its "%s".
std::string withName(UTranslatedString& text, const char* name)
{
    // The placeholder is searched and replaced instead of being formatted, so percent signs in a
    // preset name stay plain text. A translation without the placeholder is shown as it is.
    std::string message = text.getText();
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, name ? name : "");
    return message;
}

// The first match wins, and presets without a name are passed over. The index counts within this
// one list, so the same name in another sub-list is no conflict.
int32_t findPreset(const FPresetList* list, const char* name)
{
    const CmStr wanted(name);
    for (int32_t i = 0; i < list->getPresetCount(); ++i)
        if (const char* candidate = list->getPresetName(i); candidate && wanted.compare(candidate) == 0)
            return i;
    return -1;
}

} // namespace

UPresetListValue::UPresetListValue(FShared* live, FPresetList* root, int16_t kind)
    : kind_(kind), root_(root ? root->acquire() : nullptr)
{
    setType(kTypeNumber);
    if (live) {
        // The pointer is set first because update ignores any sender other than the object it
        // holds. Notices are off during the call, so finding the initial selection is not
        // announced.
        live_.set(live, this);
        setNotifying(false);
        update(live, 1);
        setNotifying(true);
    }
}

// No live object is set here: presets are made and applied through the handler and its target, and
// makeStoredObject and applyPreset ask for the handler before they look at live_.
UPresetListValue::UPresetListValue(CmObject* target, FPresetList* root, UPresetHandler* handler)
    : kind_(kKindHandler), target_(target), root_(root ? root->acquire() : nullptr), handler_(handler)
{
    setType(kTypeNumber);
}

UPresetListValue::~UPresetListValue()
{
    live_.setPreset(nullptr);
    if (root_)
        root_->relinquish();
}

void UPresetListValue::setValue(int32_t value)
{
    if (isMuted()) {
        value_ = value;
        return;
    }
    value = limit(value);
    if (value != value_) {
        value_ = value;
        applyPreset();
        changed(1);
    } else {
        // File-based and attribute selections keep their number while the live settings are
        // edited, so choosing the same number again has to bring the stored settings back.
        applyPreset();
    }
}

int32_t UPresetListValue::getMin() const { return isMuted() ? 0 : -1; }

int32_t UPresetListValue::getMax() const
{
    // Without a root the range is -1 to -1, which leaves only "none". A root with 3 presets and
    // one sub-list with 2 gives a maximum of 4.
    if (!root_)
        return -1;
    if (root_->getSubListCount() > 0)
        return UPresetMenu::countPresets(root_) - 1;
    return root_->getPresetCount() - 1;
}

bool UPresetListValue::resolveSelection(FPresetList*& list, int32_t& index) const
{
    return UPresetMenu::resolveNumber(root_, value_, list, index);
}

int32_t UPresetListValue::getListOffset(const FPresetList* list) const { return UPresetMenu::getListOffset(root_, list); }

void UPresetListValue::getString(CmStr& text) const
{
    if (value_ == -1) {
        text = "-";
        return;
    }
    FPresetList* list = nullptr;
    int32_t index = -1;
    const char* name = resolveSelection(list, index) ? list->getPresetName(index) : nullptr;
    // An unnamed preset is labelled from its flat number, not from its index in the list: number
    // 4, the first preset of a sub-list "Film", reads "Film - Preset 5".
    CmStr preset;
    if (name && *name)
        preset = name;
    else
        preset.format(presetNumberText.getText(), value_ + 1);
    if (list && list != root_) {
        text = list->getName();
        text += " - ";
        text += preset;
    } else {
        text = preset;
    }
}

void UPresetListValue::setString(const char* text)
{
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (resolveSelection(list, index) && list->renamePreset(index, text))
        changed(1);
}

void UPresetListValue::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender || sender != live_.getPreset() || !root_)
        return;
    // Attribute presets hold snapshots, not objects of the live kind, so there is nothing to
    // compare; file-based presets are not searched either. In both cases the selection stays where
    // it was.
    if (root_->isFileBased() || kind_ == kKindAttributes)
        return;
    CmArray objects(0, 10);
    root_->collectObjects(objects);
    int32_t found = -1;
    for (int32_t i = 0; i < objects.getCount(); ++i) {
        // The array position becomes the flat number, so collectObjects has to follow the
        // numbering of UPresetMenu. If presets 2 and 5 both equal the live object, 2 is selected;
        // with no match the value becomes -1.
        if (objects.at(i)->isEqual(sender)) {
            found = i;
            break;
        }
    }
    if (found != value_) {
        value_ = found;
        changed(1);
    }
}

bool UPresetListValue::handleMessage(FMessage* message)
{
    // The tag is already the flat number that UPresetMenu::createMenu gave the item, so it needs
    // no conversion.
    if (message && message->getID() == 1002)
        setValue(message->getInt("Tag"));
    return true;
}

bool UPresetListValue::applyPreset()
{
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (!resolveSelection(list, index))
        return false;
    FShared* object = list->getPresetObject(index);
    if (!object) {
        showNoteAlert(invalidText.getText());
        value_ = -1;
        changed(1);
        return false;
    }
    // A file-based list hands out a reference that must be released here, while an in-memory list
    // keeps the object it returns. That is why a loaded object can go live directly, but an
    // in-memory one has to be cloned.
    const bool handedOut = list->isFileBased();
    FShared* live = live_.getPreset();
    if (handler_) {
        handler_->applyPreset(target_, object);
    } else if (live && kind_ != kKindAttributes) {
        if (handedOut) {
            live_.applyTo(object, this);
        } else {
            // The stored preset never becomes the live object: later edits would change it.
            auto* copy = dynamic_cast<FShared*>(object->clone());
            if (copy) {
                live_.applyTo(copy, this);
                copy->release();
            }
        }
    } else if (live) {
        // The type test guards the static_cast: an object of another class loads nothing, though
        // the change is still announced.
        if (object->isA("FAttributes"))
            live->loadAttributes(*static_cast<FAttributes*>(object));
        live->changed(1);
    }
    if (handedOut)
        object->release();
    return true;
}

bool UPresetListValue::askName(const char* defaultText, CmStr& name)
{
    // The name is written only after a confirmed prompt, so cancelling leaves the caller's text
    // alone. A confirmed empty text also counts as an answer and is left for checkName to reject.
    dialogs::TextPromptRequest request;
    request.title = typeInNameText.getText();
    request.label = nameText.getText();
    request.defaultText = defaultText ? defaultText : "";
    const dialogs::TextPromptAnswer answer = dialogs::textPromptBackend().run(request);
    if (!answer.confirmed)
        return false;
    name = answer.text.c_str();
    return true;
}

// Indices start at 0 and the special answers are negative, so one integer carries both. With a
// namer no alert is shown: a taken or unusable name gives kNameCancel. An empty name gives
// kNameAskAgain even then, and storePreset stops there because it has nobody to ask.
int32_t UPresetListValue::checkName(FPresetList* list, const char* name, bool allowOverwrite)
{
    if (!name || !*name)
        return kNameAskAgain;
    const int32_t existing = findPreset(list, name);
    if (existing < 0) {
        // A name that cannot become a file name is asked for again, before anything is
        // written or moved.
        if (list->isFileBased() && !FFilePresetList::isValidPresetName(name, "xml")) {
            if (namer_)
                return kNameCancel;
            showNoteAlert(withName(unusableNameText, name).c_str());
            return kNameAskAgain;
        }
        return kNameFree;
    }
    if (namer_)
        return kNameCancel;
    if (int32_t(std::strlen(name)) >= kNameLimit)
        return kNameCancel;
    if (allowOverwrite && list->isModifiable(existing)) {
        // Only the Overwrite button overwrites: an alert closed without a button keeps
        // the preset.
        const int32_t button = runAlert(dialogs::AlertKind::note, withName(overwriteQuestion, name),
                                        overwriteText.getText(), standardWords::Cancel.getText());
        return button == 1 ? existing : kNameCancel;
    }
    // OK leads back to the name prompt, and anything else gives up.
    const int32_t button = runAlert(dialogs::AlertKind::note, withName(readOnlyNote, name),
                                    standardWords::OK.getText(), standardWords::Cancel.getText());
    return button == 1 ? kNameAskAgain : kNameCancel;
}

FShared* UPresetListValue::makeStoredObject(const FPresetList* list)
{
    if (handler_)
        return handler_->createPreset(target_);
    FShared* live = live_.getPreset();
    if (!live)
        return nullptr;
    if (kind_ == kKindAttributes) {
        // The tree is a snapshot of this moment, so later edits of the live object do not reach
        // the stored preset.
        auto* tree = new FAttributes();
        live->saveAttributes(*tree);
        return tree;
    }
    // A file keeps its own copy; an in-memory list must never hold the live object.
    if (list->isFileBased()) {
        // This reference is balanced by the release at the end of addReplacing, so the live object
        // is not used up by being stored.
        live->retain();
        return live;
    }
    // The result is null when the clone is not an FShared; storePreset then returns without
    // touching the list.
    return dynamic_cast<FShared*>(live->clone());
}

int32_t UPresetListValue::addReplacing(FPresetList* list, FShared* object, const char* name, int32_t replaced)
{
    if (!list->isFileBased()) {
        // In memory the new preset takes the old one's place before the old one goes.
        const int32_t index = list->addPreset(object, name, true, replaced);
        // Inserting at index 2 pushes the old preset to 3, hence the + 1. After a failed add
        // nothing is removed.
        if (index >= 0 && replaced >= 0)
            list->removePreset(replaced + 1);
        return index;
    }
    // The lambda brings every outcome, failures included, to the single release below, which a
    // file-based list leaves to its caller.
    const int32_t index = [&] {
        if (replaced < 0)
            return list->addPreset(object, name, true, -1);
        // The old file steps aside until the new one is written, so a failed write loses
        // nothing.
        CmStr aside;
        bool moved = false;
        // For "Warm" the names tried are "Warm (old 1)" to "Warm (old 9)". A try succeeds only if
        // the name is unused and the rename works; when all nine fail, storing stops before
        // anything is written.
        for (int32_t attempt = 1; attempt <= 9 && !moved; ++attempt) {
            aside.format("%s (old %d)", name, int(attempt));
            moved = findPreset(list, aside.text()) < 0 && list->renamePreset(replaced, aside.text());
        }
        if (!moved)
            return -1;
        const int32_t added = list->addPreset(object, name, true, -1);
        // Found again by name, because adding a preset may have shifted the indices of a
        // file-based list.
        const int32_t old = findPreset(list, aside.text());
        if (added < 0) {
            // The new preset was not written, so the old one gets its name back.
            list->renamePreset(old, name);
            return -1;
        }
        list->removePreset(old);
        // Removing the old preset may shift the new one, so the index from addPreset is not relied
        // on.
        return findPreset(list, name);
    }();
    object->release();
    return index;
}

bool UPresetListValue::storePreset()
{
    if (!root_)
        return false;
    FPresetList* destination = nullptr;
    int32_t selected = -1;
    // A failed lookup sets the list to null, so the root becomes the destination. Otherwise the
    // new preset joins the list of the selected one.
    if (!resolveSelection(destination, selected))
        destination = root_;

    CmStr name;
    CmStr offered;
    if (namer_) {
        if (!namer_->makeName(live_.getPreset(), name))
            return false;
    } else {
        // The name of a read-only preset is not offered, since storing under it would be refused.
        if (selected >= 0 && destination->isModifiable(selected))
            offered = destination->getPresetName(selected);
        if (!askName(offered.text(), name))
            return false;
    }
    int32_t replaced = kNameAskAgain;
    // The loop ends with an index, kNameCancel or kNameFree. kNameFree is -1, which addReplacing
    // takes as nothing to replace.
    while ((replaced = checkName(destination, name.text(), true)) == kNameAskAgain) {
        if (namer_ || !askName(offered.text(), name))
            return false;
    }
    if (replaced == kNameCancel)
        return false;

    FShared* object = makeStoredObject(destination);
    if (!object)
        return false;
    const int32_t added = addReplacing(destination, object, name.text(), replaced);
    if (added < 0) {
        showNoteAlert(notStoredText.getText());
        return false;
    }
    // The returned index counts within the destination: index 2 in a list whose first preset has
    // number 5 gives 7.
    value_ = added + getListOffset(destination);
    changed(1);
    return true;
}

bool UPresetListValue::removePreset()
{
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (!resolveSelection(list, index))
        return false;
    list->removePreset(index);
    // The number -1 resolves to no preset, so the live settings keep their state and only the
    // selection changes.
    setValue(-1);
    return true;
}

bool UPresetListValue::renamePreset()
{
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (!resolveSelection(list, index) || !list->isModifiable(index))
        return false;
    const CmStr current(list->getPresetName(index));
    CmStr name;
    if (!askName(current.text(), name))
        return false;
    // This test has to come before checkName, which would find the preset's own name in the list
    // and report it as taken.
    if (name.compare(current) == 0)
        return true;
    int32_t check = kNameAskAgain;
    while ((check = checkName(list, name.text(), false)) == kNameAskAgain) {
        if (!askName(current.text(), name))
            return false;
        if (name.compare(current) == 0)
            return true;
    }
    // With overwriting disallowed checkName never answers an index, so only kNameFree and
    // kNameCancel can arrive here.
    if (check != kNameFree)
        return false;
    if (!list->renamePreset(index, name.text())) {
        showNoteAlert(notRenamedText.getText());
        return false;
    }
    changed(1);
    return true;
}

bool UPresetListValue::isPresetModifiable() const
{
    FPresetList* list = nullptr;
    int32_t index = -1;
    return resolveSelection(list, index) && list->isModifiable(index);
}

UMenu* UPresetListValue::createMenu() { return UPresetMenu::createMenu(root_, value_, nullptr, false, this); }

void registerPresetListValueClasses()
{
    registerClass<UPresetListValue>(UValue::classRecord(), nullptr);
}

} // namespace lumetra
