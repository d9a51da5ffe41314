// Whatever a skin's text holds, the colour set grids built from its "<set> SetupView"
// descriptions and the colour set editor built from any of its templates must follow their
// sets through inserts and removals and take the editor's buttons without crashing.
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UColorSet.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/skin/UColorSetController.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/fuzz/SkinFuzzSetup.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// Ten characters with the leading space; the literal 10 in the suffix test below has to change
// with it.
constexpr const char* kSuffix = " SetupView";

// Appends names in document order, a parent before its children, going down through elements of
// every kind. The depth limit bounds the recursion, since the nesting comes from the fuzzed text.
void collectTemplates(UIElement* element, std::vector<std::string>& out, int32_t depth)
{
    if (depth > 64)
        return;
    for (UIElement* child : element->getChildren()) {
        if (child->getKind() == kSkinTemplate)
            out.emplace_back(child->getName().text());
        collectTemplates(child, out, depth + 1);
    }
}

UColorSet* makeSet(const std::string& name, int32_t count)
{
    auto* set = new UColorSet(name.c_str());
    // Gives each entry its own colour: entry 2 is 0x020406 and entry 29 is 0x1D3A57, with no carry
    // between the channels at these counts.
    for (int32_t i = 0; i < count; ++i)
        set->insertColor("c", UColor(uint32_t(i * 0x010203)), -1);
    set->saveAsDefaults();
    return set;
}

// Grows and shrinks the set past the grid's frame both ways.
void churn(UColorSet* set)
{
    // Of the 40 inserts, 14 go in at index 0 and the other 26 pass -1, as makeSet does, so
    // existing entries also shift under the views.
    for (int32_t i = 0; i < 40; ++i)
        set->insertColor("n", UColor(uint32_t(0xFF0000)), i % 3 == 0 ? 0 : -1);
    // Takes entries from the middle: with three left, index 1 goes and the loop stops at two.
    while (set->getCount() > 2)
        set->removeColor(set->getCount() / 2);
    set->resetToDefaults();
    set->removeAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareSkinFuzzing();
    const std::string text(reinterpret_cast<const char*>(data), size);
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText(text.c_str());
    std::vector<std::string> names;
    // The names are copied out before the first view is built, so the loop below doesn't walk the
    // element tree while views are made from it.
    collectTemplates(wizard.getDescription()->getRoot()->getTemplates(), names, 0);
    auto* parent = new UView(URect(0, 0, 800, 600), nullptr);
    for (const std::string& name : names) {
        // A name shorter than ten characters gets npos and skips the compare, which would throw
        // for a start past the end. "Custom SetupView" has 16 characters, so the suffix starts at
        // 6 and the set is named "Custom"; a bare suffix gives an empty set name.
        const size_t at = name.size() >= 10 ? name.size() - 10 : std::string::npos;
        if (at != std::string::npos && name.compare(at, std::string::npos, kSuffix) == 0) {
            UColorSet* set = makeSet(name.substr(0, at), 30);
            auto* grid = new UColorSetController(set);
            if (UView* view = grid->buildSetupView(URect(0, 0, 260, 60))) {
                // A view the parent refuses is released here; an accepted one stays with the
                // parent until the parent's release after the loop.
                if (!parent->addChild(view))
                    view->release();
                grid->selectIndex(3);
                churn(set);
            }
            grid->release();
            set->release();
        }
        // Every template is tried as an editor, including those just used for a grid, so most lack
        // the controls an editor expects and each getValue result is tested for null.
        UColorSet* edited = makeSet("Edited", 5);
        auto* editor = new UColorSetupController(nullptr, edited, name.c_str());
        if (UView* view = wizard.createView(name.c_str(), editor)) {
            for (const char* button : {"insert", "apply", "remove", "reset", "insert", "remove"})
                if (UValue* value = editor->getValue(button))
                    value->changeValue(1);
            if (UValue* red = editor->getValue("red"))
                red->changeValue(7);
            if (UValue* hue = editor->getValue("hue"))
                hue->changeValue(200);
            // Churns the set the editor works on, not the one passed to its constructor, and does
            // so while the view still exists.
            churn(editor->getWorkingSet());
            view->release();
        }
        editor->release();
        edited->release();
    }
    parent->release();
    // The fuzzer runs many inputs in one process, so queued events and the shared skin are cleared
    // before the next one.
    UIEventCollection::instance().reset();
    UIWizard::resetForTests();
    return 0;
}
