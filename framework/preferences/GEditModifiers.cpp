#include "framework/preferences/GEditModifiers.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GEditModifierView.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "ui/windows/UController.h"

#include <cstring>

namespace lumetra {

namespace {

bool pageEnabled = false;

const char* translated(const char* english) { return UTranslator::instance().translate(english); }

} // namespace

// ---- GEditModifiers

void GEditModifiers::addEntry(const char* name, int32_t bits)
{
    const char* key = name ? name : "";
    for (Entry& entry : entries_) {
        if (std::strcmp(entry.name.text() ? entry.name.text() : "", key) == 0) {
            entry.bits = bits;
            return;
        }
    }
    entries_.push_back({CmStr(key), bits});
}

int32_t GEditModifiers::getEntry(const char* name) const
{
    const char* key = name ? name : "";
    for (const Entry& entry : entries_) {
        if (std::strcmp(entry.name.text() ? entry.name.text() : "", key) == 0)
            return int32_t(entry.bits);
    }
    return 0;
}

const char* GEditModifiers::getEntryName(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    const char* name = entries_[size_t(index)].name.text();
    return name ? name : "";
}

int32_t GEditModifiers::getEntryBits(int32_t index) const
{
    return index >= 0 && index < getCount() ? int32_t(entries_[size_t(index)].bits) : 0;
}

bool GEditModifiers::setEntryBits(int32_t index, int32_t bits)
{
    if (index < 0 || index >= getCount())
        return false;
    entries_[size_t(index)].bits = bits;
    return true;
}

bool GEditModifiers::saveAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < getCount(); ++i)
        attributes.setString(getEntryName(i), UController::getModifierText(uint32_t(getEntryBits(i))), true);
    return true;
}

bool GEditModifiers::loadAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < getCount(); ++i) {
        CmStr text;
        if (attributes.getString(getEntryName(i), text))
            setEntryBits(i, int32_t(UController::parseModifierText(text.text() ? text.text() : "")));
    }
    return true;
}

// ---- GEditModifierPool

GEditModifierPool::GEditModifierPool(const GEditModifierPool& other) : FShared(other)
{
    for (GEditModifiers* group : other.groups_)
        groups_.push_back(new GEditModifiers(*group));
}

GEditModifierPool::~GEditModifierPool()
{
    for (GEditModifiers* group : groups_)
        group->release();
}

GEditModifierPool& GEditModifierPool::getGlobal()
{
    static auto* global = new GEditModifierPool();
    return *global;
}

namespace {

// The page of the tool modifiers in the program's preferences, once.
void addModifierPage()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    const char* path[] = {translated("Editing"), nullptr};
    const char* shown[] = {translated("Editing"), translated("Tool Modifiers"), nullptr};
    if (!manager->getPreference(shown))
        manager->addPreference(new GEditModifierPreference(), path, nullptr);
}

} // namespace

void GEditModifierPool::enablePreferencePage()
{
    pageEnabled = true;
    // A program started after another finds the groups made already: its own preferences
    // get the page now.
    if (!getGlobal().groups_.empty())
        addModifierPage();
}

void GEditModifierPool::resetForTesting()
{
    GEditModifierPool& global = getGlobal();
    for (GEditModifiers* group : global.groups_)
        group->release();
    global.groups_.clear();
    pageEnabled = false;
}

void GEditModifierPool::addGroup(GEditModifiers* group)
{
    if (!group)
        return;
    if (this == &getGlobal() && groups_.empty() && pageEnabled)
        addModifierPage();
    groups_.push_back(group);
}

GEditModifiers* GEditModifierPool::findGroup(const char* name) const
{
    if (!name)
        return nullptr;
    for (GEditModifiers* group : groups_) {
        if (group->getName().compare(name) == 0)
            return group;
    }
    return nullptr;
}

GEditModifiers* GEditModifierPool::getGroup(int32_t index) const
{
    return index >= 0 && index < getCount() ? groups_[size_t(index)] : nullptr;
}

bool GEditModifierPool::saveAttributes(FAttributes& attributes)
{
    for (GEditModifiers* group : groups_) {
        const char* name = group->getName().text();
        attributes.storeMember(name ? name : "", group);
    }
    return true;
}

bool GEditModifierPool::loadAttributes(FAttributes& attributes)
{
    for (GEditModifiers* group : groups_) {
        const char* name = group->getName().text();
        attributes.restoreMember(name ? name : "", group);
    }
    return true;
}

// ---- GEditModifierPreference

GEditModifierPreference::GEditModifierPreference() : GPreference(translated("Tool Modifiers")) {}

GEditModifierPreference::GEditModifierPreference(const GEditModifierPreference& other)
    : GPreference(other), copy_(other.copy_ ? new GEditModifierPool(*other.copy_) : nullptr)
{
}

GEditModifierPreference::~GEditModifierPreference() { closeEditor(); }

GEditModifierPool* GEditModifierPreference::prepareEditingCopy()
{
    if (!copy_)
        copy_ = new GEditModifierPool(GEditModifierPool::getGlobal());
    return copy_;
}

CmObject* GEditModifierPreference::createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    GEditModifierPool* copy = prepareEditingCopy();
    if (right - left < kMinimumPageWidth)
        right = left + kMinimumPageWidth;
    return new GEditModifierView(URect(left, top, right, bottom), copy);
}

void GEditModifierPreference::apply()
{
    if (!copy_)
        return;
    auto* record = new FAttributes();
    copy_->saveAttributes(*record);
    GEditModifierPool::getGlobal().loadAttributes(*record);
    record->release();
}

void GEditModifierPreference::closeEditor()
{
    if (copy_) {
        copy_->release();
        copy_ = nullptr;
    }
}

bool GEditModifierPreference::getTitle(CmStr& text) const
{
    text = kFileName;
    return true;
}

void GEditModifierPreference::save()
{
    std::string reason;
    saved_ = FXmlArchive::saveFile(kFileName, kRootTag, this, &reason);
    // Inside the settings save its alert names the file; otherwise the caller asks.
    if (!saved_)
        FDefaultPool::reportSaveFailure(FXmlArchive::fileNameOf(kFileName), reason);
}

void GEditModifierPreference::load() { FXmlArchive::loadFile(kFileName, kRootTag, this); }

bool GEditModifierPreference::saveAttributes(FAttributes& attributes) { return target()->saveAttributes(attributes); }

bool GEditModifierPreference::loadAttributes(FAttributes& attributes) { return target()->loadAttributes(attributes); }

void registerDefaultEditModifiers()
{
    struct Default {
        const char* group;
        const char* entry;
        int32_t bits;
    };
    static constexpr Default defaults[] = {
        {"Drag & Drop", "Copy", 2},
        {"Drag & Drop", "Shared Copy", 3},
        {"Drag & Drop", "Constraint Direction", 4},
        {"Select Tool", "Slip Event", 6},
        {"Size Objects", "Disable Snapping", 4},
        {"Erase Tool", "Delete later events", 2},
        {"Mute Tool", "Rubberband Mute", 1},
        {"Mute Tool", "Rubberband Unmute", 4},
        {"Split Tool", "Split repeated", 2},
    };
    GEditModifierPool& pool = GEditModifierPool::getGlobal();
    GEditModifiers* group = nullptr;
    for (const Default& d : defaults) {
        if (!group || group->getName().compare(d.group) != 0) {
            group = pool.findGroup(d.group);
            if (!group) {
                group = new GEditModifiers(d.group);
                pool.addGroup(group);
            }
        }
        group->addEntry(d.entry, d.bits);
    }
}

void registerEditModifierClasses()
{
    registerClass<GEditModifiers>(FShared::classRecord(), &createDefaultInstance<GEditModifiers>);
    registerClass<GEditModifierPool>(FShared::classRecord(), &createDefaultInstance<GEditModifierPool>);
    registerClass<GEditModifierPreference>(GPreference::classRecord(),
                                           &createDefaultInstance<GEditModifierPreference>);
}

} // namespace lumetra
