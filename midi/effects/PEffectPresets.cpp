/*
 * Hands out an effect's preset value by name and builds its window control through two installed
 * function pointers. The value is made on demand in find, and makeView goes through find too, so
 * one value serves both. The counted link joins the value to the effect and can outlast it.
 */
#include "midi/effects/PEffectPresets.h"

#include "ui/controls/UValue.h"

#include <cstring>

namespace lumetra {

namespace {
// Main thread only, like the windows that show the presets.
PEffectPresetMaker gMaker = nullptr;
PEffectPresetViewMaker gViewMaker = nullptr;
} // namespace

void setEffectPresetMakers(PEffectPresetMaker maker, PEffectPresetViewMaker viewMaker)
{
    gMaker = maker;
    gViewMaker = viewMaker;
}

PEffectPreset::PEffectPreset(PMidiEffectBase& owner, const char* listName, PPresetDataSource& source)
    : owner_(owner), listName_(listName), link_(new PPresetSourceLink(&source))
{
}

PEffectPreset::~PEffectPreset()
{
    // Dropping comes before releasing: a value still held elsewhere keeps the link alive and must
    // then find no source instead of a destroyed one.
    link_->drop();
    link_->release();
    if (value_)
        value_->release();
}

CmObject* PEffectPreset::find(const char* name)
{
    if (!name || std::strcmp(name, "Preset") != 0)
        return nullptr;
    if (!value_ && gMaker)
        value_ = gMaker(owner_, listName_, link_);
    return value_;
}

UView* PEffectPreset::makeView(UIElement* element)
{
    if (!element || !gViewMaker)
        return nullptr;
    auto* value = static_cast<UValue*>(find("Preset"));
    return value ? gViewMaker(value, element) : nullptr;
}

} // namespace lumetra
