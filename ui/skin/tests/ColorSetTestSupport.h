#pragma once
// Fixtures of the colour set grid and editor tests: sets of distinct colours, a window on
// the headless server whose owner notes the colour messages it hears, and the skin
// description of the editor that the tests build from.

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UColorSet.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindowOwner.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

// Colour i of a test set.
inline uint32_t testColor(int32_t i) { return (0x102030u + uint32_t(i) * 0x050301u) & 0xFFFFFFu; }

// A set of n colours "C0", "C1", ... whose defaults are the same. One reference.
inline UColorSet* makeSet(int32_t n, const char* name = "Custom")
{
    auto* set = new UColorSet(name);
    for (int32_t i = 0; i < n; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        set->insertColor(("C" + std::to_string(i)).c_str(), UColor(testColor(i)), -1);
#pragma GCC diagnostic pop
    set->saveAsDefaults();
    return set;
}

// Counts the notifications of the sets it depends on.
class SetListener : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++heard; }
    int heard = 0;
};

struct CellMessage {
    CmObject* set;
    int32_t index;
};

// The window's owner: notes "ColorCell Selected" and "HLS Change".
class ColorOwner : public UWindowOwner {
public:
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message && message->is("ColorCell Selected"))
            picked.push_back({message->getObject("ColorSet"), message->getInt("Index")});
        return 1;
    }
    std::vector<CellMessage> picked;
};

class ColorSetTest : public WindowTest {
protected:
    ColorSetTest()
    {
        window = open<UDocWindow>(URect(20, 40, 620, 440), "colours");
        window->setOwner(&owner);
        run();
    }
    ~ColorSetTest() override
    {
        window->setOwner(nullptr);
        UIWizard::resetForTests();
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    static void addSkin(const std::string& templates)
    {
        const std::string text = "<skin><resources/><templates>" + templates + "</templates></skin>";
        UIWizard::instance().addDescriptionText(text.c_str());
    }
    UDocWindow* window = nullptr;
    ColorOwner owner;
};

// The editor's description: grids, names, the chosen cell, wheel and bar, six number
// fields and four buttons, at the places these constants give (dialog content
// coordinates).
inline constexpr int kEditorWidth = 560;
inline constexpr int kEditorHeight = 300;
inline const URect kBasicRect(0, 20, 260, 102);
inline const URect kCustomRect(0, 140, 260, 222);
inline const URect kChosenRect(280, 0, 320, 40);
inline const URect kWheelRect(280, 50, 381, 151);
inline const URect kBarRect(390, 50, 410, 150);
inline constexpr int kButtonTop = 260;
inline constexpr int kButtonLefts[4] = {0, 70, 140, 210}; // apply, reset, insert, remove; 60 x 20

inline std::string editorTemplate(const char* name = "ColorSetup")
{
    auto rect = [](const URect& r) {
        return "size='" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.getWidth()) +
               "," + std::to_string(r.getHeight()) + "'";
    };
    std::string t = std::string("<template name='") + name + "' buttons='ok cancel' size='0,0," + std::to_string(kEditorWidth) + "," +
                    std::to_string(kEditorHeight) + "'>";
    t += "<view name='BasicSetName' size='0,0,200,16'/>";
    t += "<view name='BasicColors' " + rect(kBasicRect) + "/>";
    t += "<view name='CustomSetName' size='0,120,200,16'/>";
    t += "<view name='CustomColors' " + rect(kCustomRect) + "/>";
    t += "<view name='ChooseColorCell' " + rect(kChosenRect) + "/>";
    t += "<view name='RoundSelector' " + rect(kWheelRect) + "/>";
    t += "<view name='LumSelector' " + rect(kBarRect) + "/>";
    const char* numbers[] = {"red", "green", "blue", "hue", "sat", "lum"};
    for (int i = 0; i < 6; ++i)
        t += std::string("<edit name='") + numbers[i] + "' size='430," + std::to_string(50 + 24 * i) + ",50,20'/>";
    const char* buttons[] = {"apply", "reset", "insert", "remove"};
    for (int i = 0; i < 4; ++i)
        t += std::string("<button name='") + buttons[i] + "' title='" + buttons[i] + "' size='" +
             std::to_string(kButtonLefts[i]) + "," + std::to_string(kButtonTop) + ",60,20'/>";
    return t + "</template>";
}

} // namespace lumetra::testing
