// The modal dialog service's window on the headless window server, driven by clicks and keys:
// a check box for each of the model's controls, the model's rules followed as the boxes
// change, OK, Return and Esc answered as the model's buttons, and a model that keeps
// itself open on OK staying up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs/ModalDialog.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Two switches: "Convert" can be set only while "Copy" is on, and goes off with it. With
// `needsCopy`, OK leaves the dialog open until "Copy" is on.
class CopyModel : public dialogs::ModalDialogModel {
public:
    explicit CopyModel(bool needsCopy) : needsCopy_(needsCopy) {}
    std::string getTitle() const override { return "Import Options"; }
    std::vector<std::string> getControlNames() const override { return {"Copy", "Convert"}; }
    bool hasControl(std::string_view name) const override { return name == "Copy" || name == "Convert"; }
    bool isEnabled(std::string_view name) const override { return name == "Copy" || values_.at("Copy") != 0.0; }
    double getValue(std::string_view name) const override { return values_.at(std::string(name)); }
    void setValue(std::string_view name, double value) override
    {
        if (!hasControl(name) || !isEnabled(name))
            return;
        values_[std::string(name)] = value;
        if (name == "Copy" && value == 0.0)
            values_["Convert"] = 0.0;
    }
    void press(int32_t tag) override
    {
        pressed.push_back(tag);
        closed_ = tag == kCancel || !needsCopy_ || values_.at("Copy") != 0.0;
    }
    bool isClosed() const override { return closed_; }

    std::vector<int32_t> pressed;

private:
    bool needsCopy_;
    bool closed_ = false;
    std::map<std::string, double> values_{{"Copy", 0.0}, {"Convert", 0.0}};
};

// Scripts the case's input once the dialog is up.
class Player : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<UModelDialog*>(UController::getController()->getDesktop()->getModalDialog());
        if (played || !dialog || !dialog->isShown())
            return true;
        played = true;
        script(*dialog);
        return true;
    }
    std::function<void(UModelDialog&)> script;
    bool played = false;
};

class ModelDialog : public WindowTest {
protected:
    ModelDialog()
    {
        installToolkitModalDialogs();
        timer = controller->createTimer(&player, 0, 200);
    }
    ~ModelDialog() override
    {
        controller->releaseTimer(timer);
        dialogs::setModalDialogBackend(nullptr);
    }
    // The check box's square, on the desktop.
    static raster::Point box(UModelDialog& dialog, const char* name)
    {
        UCheckBox* check = dialog.getCheckBox(name);
        EXPECT_NE(check, nullptr) << name;
        UPoint at(6, check ? check->getHeight() / 2 : 0);
        if (check)
            check->localToGlobal(at);
        return raster::pt(at.x, at.y);
    }
    static raster::Point centre(UView* view)
    {
        UPoint at(view->getWidth() / 2, view->getHeight() / 2);
        view->localToGlobal(at);
        return raster::pt(at.x, at.y);
    }

    Player player;
    UTimer* timer = nullptr;
};

TEST_F(ModelDialog, TheBoxesFollowTheModelsRulesAndTheButtonsAnswerIt)
{
    using Model = dialogs::ModalDialogModel;
    struct Case {
        const char* name;
        bool needsCopy;
        // The input, given the dialog and where its boxes are.
        std::function<void(ui::UiTestHost&, UModelDialog&)> input;
        std::vector<int32_t> pressed;
        double copy, convert;
        bool convertEnabledAtTheEnd;
    };
    const std::vector<Case> cases = {
        {"Return is OK", false, [](ui::UiTestHost& t, UModelDialog&) { t.key(ui::kKeyReturn); }, {Model::kOK}, 0, 0,
         false},
        {"Esc is Cancel", false, [](ui::UiTestHost& t, UModelDialog& d) { t.click(box(d, "Copy")).hold(100).key(ui::kKeyEscape); },
         {Model::kCancel}, 1, 0, true},
        {"a disabled box takes no click", false,
         [](ui::UiTestHost& t, UModelDialog& d) {
             t.click(box(d, "Convert")).hold(100).click(centre(d.getDefaultButton()));
         },
         {Model::kOK}, 0, 0, false},
        {"Copy enables Convert", false,
         [](ui::UiTestHost& t, UModelDialog& d) {
             t.click(box(d, "Copy")).hold(100).click(box(d, "Convert")).hold(100).click(centre(d.getDefaultButton()));
         },
         {Model::kOK}, 1, 1, true},
        {"Copy off takes Convert off and disables it", false,
         [](ui::UiTestHost& t, UModelDialog& d) {
             t.click(box(d, "Copy")).hold(100).click(box(d, "Convert")).hold(100).click(box(d, "Copy")).hold(100)
                 .key(ui::kKeyReturn);
         },
         {Model::kOK}, 0, 0, false},
        {"OK refused stays open until Copy", true,
         [](ui::UiTestHost& t, UModelDialog& d) {
             t.key(ui::kKeyReturn).hold(200).click(box(d, "Copy")).hold(100).key(ui::kKeyReturn);
         },
         {Model::kOK, Model::kOK}, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyModel model(c.needsCopy);
        bool convertEnabled = false;
        player.played = false;
        player.script = [&](UModelDialog& dialog) {
            c.input(host, dialog);
            // Looked at as the last input plays, before the dialog goes.
            host.hold(1);
        };
        dialogs::runModal(model);
        convertEnabled = model.isEnabled("Convert");
        EXPECT_TRUE(player.played) << "the dialog never showed";
        EXPECT_EQ(model.pressed, c.pressed);
        EXPECT_TRUE(model.isClosed());
        EXPECT_EQ(model.getValue("Copy"), c.copy);
        EXPECT_EQ(model.getValue("Convert"), c.convert);
        EXPECT_EQ(convertEnabled, c.convertEnabledAtTheEnd);
        EXPECT_FALSE(controller->isModalLoopRunning());
        EXPECT_EQ(controller->getDesktop()->getModalDialog(), nullptr);
    }
}

}} // namespace
} // namespace lumetra::testing
