/*
 * Keeps a folder path in step between the program, the settings store and a path selector. Paths
 * are copied by value into the objects already held, so whoever shares the current path sees a
 * change without fetching it again. While an editor is open its path holds the pending choice, and
 * apply() makes it the current one.
 */
#include "framework/GPathPreference.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UPathSelectorView.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr const char* kPathClass = "FNPath";

FNPath* cloned(const FNPath* path) { return path ? static_cast<FNPath*>(path->clone()) : nullptr; }

} // namespace

GPathPreference::GPathPreference(const GPathPreference& other)
    : GPreference(other), current_(cloned(other.current_)), default_(cloned(other.default_))
{
}

GPathPreference::~GPathPreference()
{
    if (current_)
        current_->release();
    if (default_)
        default_->release();
}

void GPathPreference::setPaths(FNPath* current, FNPath* defaultPath)
{
    if (current) {
        // Retained before the old one is released, so that passing the path already held cannot
        // destroy it.
        current->retain();
        if (current_)
            current_->release();
        current_ = current;
    }
    if (defaultPath) {
        defaultPath->retain();
        if (default_)
            default_->release();
        default_ = defaultPath;
    }
}

CmObject* GPathPreference::createEditor(int32_t left, int32_t top, int32_t right, int32_t)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    UScheme standard;
    const int32_t h = (scheme ? scheme : &standard)->getMetric(SchemeMetric::kButtonHeight);
    auto* selector = new UPathSelectorView(URect(left, top, right, top + 2 * h), kSelectorFlags, nullptr,
                                           getName().text(), UPathSelectorView::browseTitle().getText());
    editor_ = selector;
    // The selector works on a path of its own, so browsing changes nothing until apply().
    // Assigning that path does not refresh the field, hence updateText().
    if (current_)
        *selector->getPath() = *current_;
    selector->updateText();
    return selector;
}

void GPathPreference::resetToDefault()
{
    if (!current_ || !default_)
        return;
    *current_ = *default_;
    if (editor_) {
        *editor_->getPath() = *default_;
        editor_->updateText();
    }
}

void GPathPreference::apply()
{
    if (editor_ && current_)
        *current_ = *editor_->getPath();
}

void GPathPreference::setKey(const char* section, const char* key)
{
    GPreference::setKey(section, key);
    if (!current_)
        return;
    FDefaults* defaults = FDefaultPool::getSection(section_.text(), 0, true);
    // Only a missing entry is written; a stored path is kept for load() to fetch. The store gets a
    // clone, so later changes to the current path do not alter the entry.
    if (defaults && !key_.isEmpty() && !defaults->getObject(key_.text(), kPathClass))
        defaults->setObject(key_.text(), current_->clone());
}

void GPathPreference::load()
{
    if (section_.isEmpty() || key_.isEmpty() || !current_)
        return;
    FDefaults* defaults = FDefaultPool::getSection(section_.text(), 0, true);
    auto* stored = defaults ? dynamic_cast<FNPath*>(defaults->getObject(key_.text(), kPathClass)) : nullptr;
    // Without a stored path the current one stays.
    if (stored)
        *current_ = *stored;
}

void GPathPreference::save()
{
    if (section_.isEmpty() || key_.isEmpty() || !current_)
        return;
    if (FDefaults* defaults = FDefaultPool::getSection(section_.text(), 0, true))
        defaults->setObject(key_.text(), current_->clone());
}

bool GPathPreference::saveAttributes(FAttributes& attributes)
{
    // The pending choice goes before the current path while the editor is open.
    FNPath* path = editor_ ? editor_->getPath() : current_;
    if (path)
        path->saveAttributes(attributes);
    return true;
}

bool GPathPreference::loadAttributes(FAttributes& attributes)
{
    // With an editor open the loaded path is only a proposal: it shows in the selector and waits
    // for apply().
    if (editor_) {
        editor_->getPath()->loadAttributes(attributes);
        editor_->updateText();
    } else if (current_) {
        current_->loadAttributes(attributes);
    }
    return true;
}

void registerPathPreferenceClass()
{
    registerClass<GPathPreference>(GPreference::classRecord(), &createDefaultInstance<GPathPreference>);
}

} // namespace lumetra
