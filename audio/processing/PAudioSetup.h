#pragma once
// PAudioSetup: a work's own controls as its dialog sees them (the setup view's model): named
// controls with values, and the two questions the dialog asks before a preview, a run or
// closing. A window face draws them; the headless dialog plays them from a script.
//
// A setup takes its controls' values into its work in valueTest, on the main thread, and
// sets the run state's restart flag when a parameter that a running preview uses changed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

class PAudioSetup {
public:
    virtual ~PAudioSetup() = default;

    virtual std::vector<std::string> getControlNames() const = 0;
    virtual bool hasControl(std::string_view name) const = 0;
    virtual bool isEnabled(std::string_view name) const { return hasControl(name); }
    virtual double getValue(std::string_view name) const = 0;
    virtual void setValue(std::string_view name, double value) = 0;
    // The values the control takes as its dialog bounds them (setValue clamps to them);
    // false for a control without bounds, such as a switch or a push button.
    virtual bool getRange(std::string_view name, double& minimum, double& maximum) const
    {
        (void)name;
        minimum = maximum = 0.0;
        return false;
    }

    // "ValueTest": take the controls' values into the work; -1 when they are not
    // acceptable (no preview starts, the dialog stays open).
    virtual int32_t valueTest() { return 0; }
    // "CanClose", asked of a plug-in's editor only; -1 keeps the dialog open.
    virtual int32_t canClose() { return 0; }
    // A plug-in's own editor rather than a process's controls.
    virtual bool isPluginEditor() const { return false; }
    // The setup's width in pixels (for the window face's layout).
    virtual int32_t getWidth() const { return 0; }
};

} // namespace lumetra
