/*
 * Checks the list window, progress dialog and alert objects without a real screen. The fixture
 * registers the three classes and installs scripted backends, so each call on an object ends up as
 * a record the test can read. The list window has no backend here; its contents are read from its
 * window record and from a static list of windows left on screen. Result codes follow one pattern:
 * 0 for success, 1 for a refused operation and 5 for an object that has nothing open yet. Alerts
 * differ and answer the number of the button hit.
 */
#include <gtest/gtest.h>

#include "foundation/misc/FHostClassEntry.h"
#include "persistence/host/FHostClasses.h"
#include "persistence/host/UHostDialogs.h"
#include "persistence/host/UHostListWindow.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class UserHostObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        FHostClassEntry::resetForTesting();
        // Windows that outlive their object are kept in static storage, so a window left by one
        // test would otherwise be found by the next.
        UHostListWindow::resetForTesting();
        ASSERT_TRUE(registerUserHostClasses());
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
    }
    void TearDown() override
    {
        FHostClassEntry::resetForTesting();
        UHostListWindow::resetForTesting();
        // The backends are members of the fixture and disappear with it. The global pointers to
        // them have to be cleared first.
        dialogs::setAlertBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
    }

    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;

    // A static member, so it needs nothing from the fixture, but it works only after SetUp has
    // registered the classes. The caller owns one reference to a counted object.
    template <class Interface>
    static Interface* make()
    {
        return static_cast<Interface*>(FHostClassEntry::createByUID(Interface::iidBytes));
    }
};

TEST_F(UserHostObjects, TheListWindowAnswersNotInitialisedUntilOpenedAndKeepsItsFirstWindow)
{
    auto* list = make<UHostListWindowInterface>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->show(1), 5);
    EXPECT_EQ(list->addLine("early"), 5);
    EXPECT_EQ(list->clear(), 5);
    // count has no room for a result code, so an unopened window answers 0, the same as an open
    // but empty one.
    EXPECT_EQ(list->count(), 0);

    EXPECT_EQ(list->open("Plug-in Information"), 0);
    EXPECT_EQ(list->open("Another"), 1);
    // The record belongs to the window and is read again after each change below. It must not be
    // used after the release, because this hidden window closes with its object.
    const UHostListWindowRecord* window = UHostListWindow::fromInterface(list)->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "Plug-in Information");
    EXPECT_EQ(list->addLine("one"), 0);
    // A null text still adds a line, stored as an empty string, so the count becomes 2.
    EXPECT_EQ(list->addLine(nullptr), 0);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(window->lines, (std::vector<std::string>{"one", ""}));
    EXPECT_EQ(list->clear(), 0);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->show(0), 0);
    EXPECT_FALSE(window->shown);
    EXPECT_EQ(list->release(), 0u);
    EXPECT_TRUE(UHostListWindow::windowsLeftOnScreen().empty()); // a hidden window closes
}

TEST_F(UserHostObjects, AShownListWindowStaysOnScreenAfterItsObjectIsGone)
{
    auto* list = make<UHostListWindowInterface>();
    ASSERT_EQ(list->open("Log"), 0);
    list->addLine("kept");
    // show decides what the last release does: shown as here, the window and its lines move on to
    // the static list; hidden, the window would close.
    list->show(1);
    list->release();
    ASSERT_EQ(UHostListWindow::windowsLeftOnScreen().size(), 1u);
    EXPECT_EQ(UHostListWindow::windowsLeftOnScreen()[0]->lines, std::vector<std::string>{"kept"});
}

TEST_F(UserHostObjects, TheThreeClassesAnswerTheBaseIdentifierAndTheirOwnOnly)
{
    // The identifiers are spelled out so that a changed constant in the interface headers cannot
    // pass unnoticed.
    const uint8_t listId[16] = {0xb7, 0xfb, 0x7c, 0x20, 0x9e, 0x03, 0x11, 0xd5, 0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
    const uint8_t progressId[16] = {0xec, 0x01, 0xe5, 0x81, 0xcc, 0x4e, 0x4a, 0x06, 0xaf, 0xd4, 0xad, 0x62, 0xbd, 0xbd, 0xbe, 0x15};
    const uint8_t alertsId[16] = {0xc0, 0xfd, 0x6f, 0x81, 0x9c, 0xa1, 0x11, 0xd5, 0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
    EXPECT_EQ(FHostClassEntry::getClassCount(), 3);
    for (const uint8_t* id : {listId, progressId, alertsId}) {
        CmUnknownInterface* object = FHostClassEntry::createByUID(id);
        ASSERT_NE(object, nullptr);
        void* out = nullptr;
        EXPECT_EQ(object->queryInterface(CmUnknownInterface::iidBytes, &out), 0);
        ASSERT_NE(out, nullptr);
        // Gives back the reference from the base query. The pointer is checked for null only,
        // because the base face of a counted object may have another address than the one created.
        static_cast<CmUnknownInterface*>(out)->release();
        EXPECT_EQ(object->queryInterface(id, &out), 0);
        EXPECT_EQ(out, object);
        // Drops the reference from the query for the object's own identifier. The one from
        // createByUID must last until the refused query below has run, and is released at the end
        // of the round.
        object->release();
        // Picks an identifier that belongs to another class in each round: the progress one for
        // the list window, the list one for the other two.
        const uint8_t* other = id == listId ? progressId : listId;
        // Set to something other than null, so that the check below proves the failed query
        // cleared it.
        out = object;
        EXPECT_EQ(object->queryInterface(other, &out), -1);
        EXPECT_EQ(out, nullptr);
        object->release();
    }
    // The alert service is one static object; its counting changes nothing.
    CmUnknownInterface* alertService = FHostClassEntry::createByUID(alertsId);
    EXPECT_EQ(alertService, FHostClassEntry::createByUID(alertsId));
    EXPECT_EQ(alertService->addRef(), 1u);
    EXPECT_EQ(alertService->release(), 1u);
}

TEST_F(UserHostObjects, AProgressDialogOfAnUnknownKindIsNotMadeAndEverythingAnswersNotInitialised)
{
    auto* p = make<UHostProgressInterface>();
    ASSERT_NE(p, nullptr);
    // 3 and 0 are not dialog kinds. A refused create leaves the object as it was, so everything
    // after it answers 5 and the backend has no record.
    EXPECT_EQ(p->create(3, "Copying", nullptr), 1);
    EXPECT_EQ(p->create(0, "Copying", nullptr), 1);
    for (int32_t result : {p->setMinimum(0), p->setMaximum(1), p->setPosition(1), p->setText("t"),
                           p->setOverallMaximum(1), p->advance(), p->setOverallText("t"), p->show(), p->close()})
        EXPECT_EQ(result, 5);
    EXPECT_TRUE(progress.records().empty());
    p->release();
}

TEST_F(UserHostObjects, ASingleBarDialogShowsItsRangeAndRefusesTheMainBarOperations)
{
    auto* p = make<UHostProgressInterface>();
    // The dialog gets the address of this flag, so the variable must outlive it. Passing a flag
    // goes with a dialog that can be aborted, as the record shows below.
    bool aborted = false;
    ASSERT_EQ(p->create(UHostProgressInterface::kSingleBar, "Importing", &aborted), 0);
    EXPECT_EQ(p->setMinimum(10), 0);
    EXPECT_EQ(p->setMaximum(30), 0);
    // The bar shows the position within its range: (20 - 10) / (30 - 10) = 0.5. Leaving out the
    // minimum would give 20 / 30.
    EXPECT_EQ(p->setPosition(20), 0);
    EXPECT_EQ(p->setText("File 1"), 0);
    // Operations of the main bar answer 1 on a single-bar dialog, which differs from the 5 given
    // when no dialog exists.
    EXPECT_EQ(p->setOverallText("ignored"), 1);
    EXPECT_EQ(p->setOverallMaximum(5), 1);
    EXPECT_EQ(p->advance(), 1);
    EXPECT_EQ(p->show(), 0);
    ASSERT_EQ(progress.records().size(), 1u);
    const dialogs::ProgressRecord& record = progress.records()[0];
    EXPECT_EQ(record.request.title, "Importing");
    EXPECT_TRUE(record.request.abortable);
    EXPECT_TRUE(record.request.timeEstimate);
    EXPECT_FALSE(record.request.multiStep);
    ASSERT_FALSE(record.fractions.empty());
    EXPECT_DOUBLE_EQ(record.fractions.back(), 0.5);
    EXPECT_EQ(record.texts, std::vector<std::string>{"File 1"}); // the refused text changed nothing
    EXPECT_EQ(p->close(), 0);
    EXPECT_EQ(progress.open(), 0u);
    // A closed dialog is dropped by the object, so a second close is answered as if create had
    // never been called.
    EXPECT_EQ(p->close(), 5); // forgotten
    p->release();
    EXPECT_FALSE(aborted);
}

TEST_F(UserHostObjects, AMultiStepDialogDrivesBothBarsAndPassesAnAbortOn)
{
    progress.abortAfter(3);
    auto* p = make<UHostProgressInterface>();
    bool aborted = false;
    ASSERT_EQ(p->create(UHostProgressInterface::kMultiStep, "Exporting", &aborted), 0);
    // The two bars are counted separately. One advance out of 4 puts the main bar at 0.25, and
    // position 1 out of 2 puts the step bar at 0.5.
    EXPECT_EQ(p->setOverallMaximum(4), 0);
    EXPECT_EQ(p->setOverallText("Tracks"), 0);
    EXPECT_EQ(p->setMaximum(2), 0);
    EXPECT_EQ(p->setPosition(1), 0);
    EXPECT_EQ(p->setText("Track 1"), 0);
    EXPECT_EQ(p->advance(), 0);
    const dialogs::ProgressRecord& record = progress.records()[0];
    EXPECT_TRUE(record.request.multiStep);
    EXPECT_FALSE(record.request.timeEstimate);
    EXPECT_EQ(record.texts, std::vector<std::string>{"Tracks"});
    // setText goes to the step in this kind of dialog, while setOverallText feeds the main text.
    // In a single-bar dialog setText feeds the main text instead.
    EXPECT_EQ(record.stepTexts, std::vector<std::string>{"Track 1"});
    EXPECT_DOUBLE_EQ(record.fractions.back(), 0.25);
    EXPECT_DOUBLE_EQ(record.stepFractions.back(), 0.5);
    // The abort reaches the caller through the flag only. The calls above still answer 0, so a
    // caller has to look at the flag itself.
    EXPECT_TRUE(aborted);
    // Released while open: the display ends.
    p->release();
    EXPECT_EQ(progress.open(), 0u);
    EXPECT_TRUE(progress.records()[0].ended);
}

TEST_F(UserHostObjects, AlertsRunThroughTheAlertServiceAndAnswerTheButtonHit)
{
    auto* a = make<UHostAlertsInterface>();
    ASSERT_NE(a, nullptr);
    alerts.answer(2);
    // Buttons are numbered from 1 in the order given, so 2 stands for More.
    EXPECT_EQ(a->noteAlert("Done.", "OK", "More", nullptr), 2);
    // Here the script picks the button by its title and ticks the check box. The answer is 1
    // because Replace comes first, and the tick arrives in the flag.
    alerts.press("Replace", true);
    bool doNotAsk = false;
    EXPECT_EQ(a->cautionAlert("Replace the file?", "Replace", "Cancel", "Other", &doNotAsk), 1);
    EXPECT_TRUE(doNotAsk);
    // Unscripted: the safe answer, and no check box without a flag.
    EXPECT_EQ(a->cautionAlert("Delete?", "Delete", "Cancel", nullptr, nullptr), 2);
    // The list of buttons ends before the first text, so none is left and the alert gets a single
    // OK button.
    EXPECT_EQ(a->noteAlert("Notice", nullptr, "skipped", nullptr), 1); // texts end at the first missing one

    ASSERT_EQ(alerts.records().size(), 4u);
    const dialogs::AlertRequest& note = alerts.records()[0].request;
    EXPECT_EQ(note.kind, dialogs::AlertKind::note);
    EXPECT_EQ(note.message, "Done.");
    EXPECT_EQ(note.buttons, (std::vector<std::string>{"OK", "More"}));
    EXPECT_FALSE(note.hasCheckBox());
    EXPECT_EQ(alerts.records()[1].request.kind, dialogs::AlertKind::caution);
    // The caller passes only the flag. The text of the check box is supplied on the host's side,
    // and without a flag there is no check box.
    EXPECT_EQ(alerts.records()[1].request.checkBoxText, "Do not show this message again");
    EXPECT_EQ(alerts.records()[1].request.buttons.size(), 3u);
    EXPECT_FALSE(alerts.records()[2].request.hasCheckBox());
    EXPECT_EQ(alerts.records()[3].request.buttons, std::vector<std::string>{"OK"});
    // The last two alerts ran without a scripted answer.
    EXPECT_EQ(alerts.unscripted().size(), 2u);
}

}} // namespace
} // namespace lumetra
