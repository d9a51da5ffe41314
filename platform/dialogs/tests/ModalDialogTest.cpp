/*
 * Checks runModal() with a scripted backend and with the host's, using a small dialog model that
 * remembers which button closed it. The tests look at both sides afterwards: the model's values
 * and pressed button, and the script's records and mistakes. The backend setting is global, so
 * each test installs its own local script and puts null back before that script is destroyed.
 */
#include "platform/dialogs/ModalDialog.h"

#include <gtest/gtest.h>

#include <map>

namespace lumetra::dialogs {
namespace { namespace LUMETRA_UNIT {

// Two boxes; "B" is disabled; OK is refused while "A" is 2, to show a dialog that stays open.
class TwoBoxes : public ModalDialogModel {
public:
    std::string getTitle() const override { return "Two"; }
    std::vector<std::string> getControlNames() const override { return {"A", "B"}; }
    bool hasControl(std::string_view name) const override { return name == "A" || name == "B"; }
    bool isEnabled(std::string_view name) const override { return name == "A"; }
    // at() throws for a name the map does not hold, so only "A" and "B" may be asked for.
    double getValue(std::string_view name) const override { return values.at(std::string(name)); }
    void setValue(std::string_view name, double value) override
    {
        if (isEnabled(name))
            values[std::string(name)] = value;
    }
    void press(int32_t tag) override
    {
        // Returns before closed and pressed change, so a refused OK leaves no trace in the model.
        // Cancel is accepted whatever "A" holds, which is how a backend can still close the
        // dialog.
        if (tag == kOK && values["A"] == 2)
            return;
        closed = true;
        pressed = tag;
    }
    bool isClosed() const override { return closed; }

    std::map<std::string, double> values{{"A", 0}, {"B", 0}};
    bool closed = false;
    int32_t pressed = 0;
};

TEST(ModalDialogTest, UnscriptedAndHostDialogsAreCancelled)
{
    ScriptedModalDialogs script;
    setModalDialogBackend(&script);
    TwoBoxes dialog;
    EXPECT_FALSE(runModal(dialog)) << "nobody answered";
    EXPECT_EQ(dialog.pressed, ModalDialogModel::kCancel);
    ASSERT_EQ(script.records().size(), 1u);
    EXPECT_FALSE(script.records()[0].scripted);
    EXPECT_EQ(script.records()[0].title, "Two");

    setModalDialogBackend(nullptr);
    TwoBoxes host;
    host.setValue("A", 1);
    // Captured just around the host's run, because that backend reports the cancelled dialog by
    // title on stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(runModal(host));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cancelled, with nobody to answer it: Two\n");
    EXPECT_EQ(host.pressed, ModalDialogModel::kCancel);
}

TEST(ModalDialogTest, ScriptPlaysChangesUpToTheClosingButton)
{
    ScriptedModalDialogs script;
    setModalDialogBackend(&script);
    script.set("A", 1);
    script.set("B", 1);    // disabled: the dialog ignores it
    script.set("Z", 1);    // no such control
    script.ok();
    script.set("A", 5);    // belongs to the next dialog
    script.cancel();
    TwoBoxes first;
    // Plays four of the six steps: "A" becomes 1, "B" is ignored by the model, "Z" goes to the
    // mistakes and OK closes the dialog. The loop stops there, which leaves two steps pending.
    EXPECT_TRUE(runModal(first));
    EXPECT_EQ(first.pressed, ModalDialogModel::kOK);
    EXPECT_EQ(first.values["A"], 1);
    EXPECT_EQ(first.values["B"], 0);
    ASSERT_EQ(script.mistakes().size(), 1u);
    EXPECT_EQ(script.mistakes()[0], "Two: Z");
    EXPECT_EQ(script.pending(), 2u);

    TwoBoxes second;
    // The result tells whether the script closed the dialog, not with which button: a scripted
    // Cancel gives true, the Cancel pressed for want of steps gives false.
    EXPECT_TRUE(runModal(second)) << "the script's Cancel answers";
    EXPECT_EQ(second.values["A"], 5);
    EXPECT_EQ(second.pressed, ModalDialogModel::kCancel);
    EXPECT_TRUE(script.records()[1].scripted);
    setModalDialogBackend(nullptr);
}

TEST(ModalDialogTest, ARefusedOkLeavesTheDialogOpenAndTheEndCancels)
{
    ScriptedModalDialogs script;
    setModalDialogBackend(&script);
    script.set("A", 2);
    script.ok(); // refused by the dialog's rule
    TwoBoxes dialog;
    EXPECT_FALSE(runModal(dialog)) << "the script ran out before the dialog closed";
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.pressed, ModalDialogModel::kCancel);
    // The refused press had set this to kOK; the Cancel that did close the dialog replaced it.
    EXPECT_EQ(script.records()[0].closedWith, ModalDialogModel::kCancel);
    setModalDialogBackend(nullptr);
}

}} // namespace
} // namespace lumetra::dialogs
