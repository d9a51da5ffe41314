// The run-time identities of the editor framework's classes and of the neighbouring classes
// whose small operations live beside them, from one table: each class's chain of names
// from itself to CmObject, its exact name test, and isA both ways. A class that the
// registry can make is also made by name, asked the same questions and cloned.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/core/PEventQueueLocked.h"
#include "editors/eventframework/MDistinctMoveCommand.h"
#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/eventframework/MLaneControlView.h"
#include "editors/eventframework/MLockValue.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/eventframework/PParamDialog.h"
#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/eventframework/TTimeControl.h"
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PSignatureView.h"
#include "editors/mastertrack/PTempoScale.h"
#include "editors/mastertrack/PTempoViewer.h"
#include "editors/timeframework/MTransferFolder.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MEditorConstructor.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PColorController.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PLaneControlView.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PStdButton.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeOverview.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/PTimeView.h"
#include "editors/timeview/PZoomMemory.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/rows/PFolderTrackView.h"
#include "editors/tracklist/tools/PGlueTool.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/tests/TypeChainSupport.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GTool.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/TMtcReader.h"
#include "mixer/ui/PPanelStrip.h"
#include "model/MEventList.h"
#include "model/PZoomLocations.h"
#include "transport/TRefClock.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// One expectation: the class's static name record beside the text it must match. The text is
// written out by hand, so a changed base class shows up as a mismatch until its row is changed
// too.
struct Row {
    // Serves three purposes: the exact name the class must answer, the key for the registry
    // lookup, and the trace label that tells which row failed.
    const char* name;
    // Points at the class's static record, so the row owns nothing and no object is needed to ask
    // the questions.
    const FTypeNames* names;
    const char* chain;               // the bases, nearest first, " > " between them
    // Guards against a chain that is too generous, mostly with a sibling or a similarly named
    // class. It stays empty when a row gives no third argument.
    std::vector<const char*> notA;   // names that are not in the chain
};

// Name and record come from the same token, so a row can't pair one class's name with another's
// record. The arguments after the chain become the braced list of notA: PTimeView's row yields
// {"MTimeView"}, and PTimeOverview's, with nothing after the chain, yields {}. The class must be
// fully declared here, because its static member is named.
#define ROW(Class, chain, ...) Row{#Class, &Class::typeNames, chain, {__VA_ARGS__}}

// Both table-driven tests walk this one list, so a class added here gets the declaration checks
// and, if the registry has a factory for it, the instance checks as well.
const std::vector<Row>& rows()
{
    // Built on the first call and kept for the rest of the run. Rows don't depend on each other,
    // so their order only affects the order of reports.
    static const std::vector<Row> table{
        // Time-based editor framework.
        ROW(PTimeView, "GViewer > GView > UView > FShared > CmObject", "MTimeView"),
        ROW(PTimeOverview, "PTimeView > GViewer > GView > UView > FShared > CmObject"),
        ROW(PTimeScaleView, "PTimeView > GViewer > GView > UView > FShared > CmObject"),
        ROW(PTrackViewList, "MTimeView > PTimeView > GViewer > GView > UView > FShared > CmObject", "PTrackView"),
        ROW(PFolderTrackView, "PTrackView > MTimeView > PTimeView > GViewer > GView > UView > FShared > CmObject",
            "PTrackViewList"),
        ROW(PTimeScale, "FShared > CmObject", "UView"),
        ROW(PTimeScaleMenu, "UView > FShared > CmObject"),
        ROW(PTimeScaleValue, "UIntValue > UValue > FShared > CmObject"),
        // The toolkit's list value counts as an integer value.
        ROW(PTimeScaleSnapValue, "UStringListValue > UIntValue > UValue > FShared > CmObject", "PTimeScaleValue"),
        ROW(PRangeSelection, "GSelection > CmContainer > FShared > CmObject", "GListSelection"),
        ROW(MEventSelection, "GSelection > CmContainer > FShared > CmObject"),
        ROW(PTrackListSelection, "GSelection > CmContainer > FShared > CmObject"),
        ROW(PRangeSelectManipulator, "GManipulator > FShared > CmObject"),
        ROW(PRangeSelectTool, "GTool > FShared > CmObject"),
        ROW(PRangeSelectionView, "UView > FShared > CmObject"),
        ROW(UInverseIntValue, "UIntValue > UValue > FShared > CmObject"),
        ROW(PZoomLocations, "FShared > CmObject"),
        ROW(PZoomMemory, "UView > FShared > CmObject"),
        ROW(PColorController, "CmObject", "FShared"),
        ROW(PColorMenuController, "FShared > CmObject"),
        ROW(PTimeSnapper, "FShared > CmObject"),
        ROW(PInfoView, "UFrame > UDecor > UView > FShared > CmObject"),
        ROW(PSelectionInfoView, "PInfoView > UFrame > UDecor > UView > FShared > CmObject"),
        ROW(PInspectorInfoView, "UFrame > UDecor > UView > FShared > CmObject", "PInfoView"),
        ROW(PEventInfoView, "UView > FShared > CmObject"),
        ROW(PTimeEditController, "GEditController > FShared > CmObject"),
        ROW(PEditUnitController, "GEditUnitController > FShared > CmObject"),
        ROW(PTimeEditFrame, "GEditFrame > UView > FShared > CmObject"),
        ROW(PLaneControlView, "UView > FShared > CmObject"),
        ROW(MFolderDataImage, "MEventImage > FShared > CmObject"),
        ROW(MEditorConstructor, "CmObject", "FShared"),
        ROW(MEventEditorConstructor, "MEditorConstructor > CmObject"),
        ROW(MTimeEditorConstructor, "MEventEditorConstructor > MEditorConstructor > CmObject"),
        ROW(MMultiEditorConstructor, "MEditorConstructor > CmObject", "MEventEditorConstructor"),
        ROW(MMultiPartEditorConstructor, "MEditorConstructor > CmObject"),
        ROW(MFolderEditorConstructor, "MEditorConstructor > CmObject"),
        ROW(PSlipEventManipulator, "GManipulator > FShared > CmObject", "GSizeManipulator"),
        ROW(PSizeEventManipulator, "GSizeManipulator > GManipulator > FShared > CmObject"),
        ROW(PScrubTool, "GTool > FShared > CmObject"),
        ROW(PGlueTool, "GTool > FShared > CmObject"),
        ROW(PStdButton, "UIconSwitch > USwitch > USwitchBase > UControl > UView > FShared > CmObject"),
        ROW(TMTCGenerator, "PMidiDevice > PDevice > PDeviceNode > FNode > FShared > CmObject"),
        ROW(TMtcReader, "PMidiDevice > PDevice > PDeviceNode > FNode > FShared > CmObject", "TMTCGenerator"),
        ROW(MTransferTrack, "CmILink > CmObject", "MTransferFolder"),
        ROW(MTransferFolder, "MTransferTrack > CmILink > CmObject"),
        ROW(MTransferMatrix, "FShared > CmObject"),
        ROW(MRelativeTimeValue, "UValue > FShared > CmObject"),
        ROW(PEventQueueLocked, "PEventQueue > CmIDLinkedList > CmContainer > FShared > CmObject"),
        ROW(UColorSetupController, "UDialogController > FShared > CmObject"),
        // Event editor framework and master track editor.
        ROW(MTimeView, "PTimeView > GViewer > GView > UView > FShared > CmObject", "MEventViewer"),
        ROW(MEventViewer, "MTimeView > PTimeView > GViewer > GView > UView > FShared > CmObject"),
        ROW(PTempoViewer, "MEventViewer > MTimeView > PTimeView > GViewer > GView > UView > FShared > CmObject",
            "PSignatureView"),
        ROW(PSignatureView, "PTimeView > GViewer > GView > UView > FShared > CmObject", "MTimeView", "MEventViewer"),
        ROW(PTempoScale, "UView > FShared > CmObject"),
        ROW(PTempoScaleView, "UView > FShared > CmObject", "PTempoScale"),
        ROW(PSignatureMoveManip, "GManipulator > FShared > CmObject"),
        ROW(MDistinctMoveCommand, "MCommand > FShared > CmObject"),
        ROW(PRangeSelectionMoveCommand, "MCommand > FShared > CmObject"),
        // Counted: a view and its clone may hold one image while it is handed over.
        ROW(MEventImage, "FShared > CmObject", "MTimeView"),
        ROW(MLockValue, "UValue > FShared > CmObject"),
        ROW(MTimeEditController, "PTimeEditController > GEditController > FShared > CmObject"),
        ROW(MEditUnitController, "PEditUnitController > GEditUnitController > FShared > CmObject"),
        ROW(PMasterTrackEditController,
            "MEditUnitController > PEditUnitController > GEditUnitController > FShared > CmObject"),
        ROW(MLaneControlView, "PLaneControlView > UView > FShared > CmObject"),
        ROW(MWindowFactory, "UWindowFactory > FShared > CmObject"),
        ROW(MTimeWindowFactory, "MWindowFactory > UWindowFactory > FShared > CmObject"),
        ROW(PParamDialog, "UModalDialog > UWindow > UView > FShared > CmObject"),
        ROW(PSnapper, "PTimeSnapper > FShared > CmObject"),
        ROW(PCurveManipulator, "GLineManipulator > GManipulator > FShared > CmObject"),
        ROW(PTimeCurveManipulator, "GLineManipulator > GManipulator > FShared > CmObject", "PCurveManipulator"),
        ROW(TTimeControl, "UTextDisplay > UControl > UView > FShared > CmObject"),
        // The transport's timer thread reads it, so its count is atomic.
        ROW(TRefClock, "FThreadShared > CmObject", "FShared"),
        ROW(MEventList, "CmIDLinkedList > CmContainer > FShared > CmObject"),
        ROW(PPanelStrip, "UPanel > UWindow > UView > FShared > CmObject"),
    };
    return table;
}

#undef ROW

// Works on the static records alone, so it also covers classes that can't be made by name. The
// instance test further down asks similar questions of live objects.
TEST(ClassIdentity, EveryChainRunsExactlyFromTheClassToCmObject)
{
    // The checks inside are mostly non-fatal expectations, so one wrong row doesn't hide the rows
    // after it; the trace adds the class name to each failure.
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        expectDeclaredIdentity(row.names, row.name, row.chain, row.notA);
        // Names compare byte for byte.
        std::string lower(row.name);
        // Only the first letter changes, by the fixed distance between the ASCII cases: 'P' (80)
        // plus 32 gives 'p' (112), so "PTimeView" becomes "pTimeView". This relies on the names in
        // the table starting with a capital; a name that didn't would turn into some other
        // character.
        lower[0] = char(lower[0] + ('a' - 'A'));
        EXPECT_FALSE(row.names->isA(lower.c_str()));
        // A null name has to be answered with false, not read as a string.
        EXPECT_FALSE(row.names->isA(nullptr));
    }
}

TEST(ClassIdentity, SharedBasesAnswerTheirOwnNames)
{
    // The chain text leaves out the class itself and starts at its nearest base, which is why the
    // chain column of the table doesn't repeat the row's own name.
    EXPECT_EQ(chainOf(&GSelection::typeNames), "CmContainer > FShared > CmObject");
    // Unlike the chain text, isA counts the class itself: "GSelection" must answer true along with
    // its three bases.
    for (const char* name : {"GSelection", "CmContainer", "FShared", "CmObject"})
        EXPECT_TRUE(GSelection::typeNames.isA(name)) << name;
    EXPECT_TRUE(GEditUnitController::typeNames.isTypeOf("GEditUnitController"));
    // isTypeOf accepts one exact name. GEditController is a separate class with a similar name,
    // not another spelling of this one.
    EXPECT_FALSE(GEditUnitController::typeNames.isTypeOf("GEditController"));
    EXPECT_TRUE(GTool::typeNames.isTypeOf("GTool"));
    // A trailing space makes the asked name longer than the real one, and "GToo" below makes it
    // shorter. Together they catch a comparison that stops at the end of either string.
    EXPECT_FALSE(GTool::typeNames.isTypeOf("GTool "));
    EXPECT_FALSE(GTool::typeNames.isTypeOf("GToo"));
}

// A class without a name of its own answers CmObject's.
class Unnamed : public CmObject {};

TEST(ClassIdentity, AClassWithoutANameOfItsOwnAnswersCmObject)
{
    // Unnamed declares no identity and overrides nothing, so the name functions it inherits answer
    // for CmObject.
    Unnamed plain;
    EXPECT_STREQ(plain.getClassName(), "CmObject");
    EXPECT_TRUE(plain.isTypeOf("CmObject"));
    // A plain CmObject is not counted, so the copy is deleted through a unique_ptr instead of
    // being released. The name check below can't tell whether the copy is an Unnamed or a bare
    // CmObject, since both answer alike.
    std::unique_ptr<CmObject> copy(plain.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "CmObject");
}

// Goes from name to registry record to instance to clone, and asks the live object through its
// virtual functions what the first table test asked of the static record.
TEST(ClassIdentity, ClassesMadeByNameAnswerTheTableAndCloneAsThemselves)
{
    const FClassRegistry& registry = FClassRegistry::getRegistry();
    std::vector<std::string> unregistered;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const FClass* record = registry.findClass(row.name);
        // A class with no record, or with a record but no factory, is not a failure. Its name is
        // collected and the loop moves on, so a class that loses its registration drops out of the
        // checks below without failing this test.
        if (!record || !record->getFactory()) {
            unregistered.push_back(row.name);
            continue;
        }
        // The new instance belongs to this loop, which gives it back with release() at the end of
        // the pass. The non-null assertion is fatal because each later line uses the pointer.
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), row.name);
        EXPECT_TRUE(made->isTypeOf(row.name));
        // Each base is asked for by itself, so a failure names the exact link that is missing.
        for (const std::string& base : splitChain(row.chain))
            EXPECT_TRUE(made->isA(base.c_str())) << base;
        for (const char* other : row.notA)
            EXPECT_FALSE(made->isA(other)) << other;
        // Compares addresses: the object must lead back to the very record that made it, not to an
        // equal one.
        EXPECT_EQ(made->getClassInfo(), record);
        // Null is an accepted answer here, since some classes don't offer a copy. What is checked
        // is that a copy, if there is one, is a separate object of the same class.
        if (CmObject* copy = made->clone()) {
            EXPECT_STREQ(copy->getClassName(), row.name);
            EXPECT_NE(copy, made);
            // A copy must start with one reference of its own and not inherit the source's count.
            // There are two counted roots: TRefClock descends from FThreadShared and is not an
            // FShared. Classes directly under CmObject, such as PColorController, skip the check.
            if (copy->isA("FShared") || copy->isA("FThreadShared")) {
                EXPECT_EQ(copy->getRetainCount(), 1);
            }
            copy->release();
        }
        made->release();
    }
    // What the registry cannot make by name is only checked through its declaration.
    RecordProperty("made-by-declaration-only", ::testing::PrintToString(unregistered));
}

TEST(ClassIdentity, ATimeWindowFactorysCloneSharesItsConstructorAndIsNotRegistered)
{
    UWindowManager* manager = UWindowManager::getInstance();
    // The window manager is shared by the whole process and may already hold factories, so the
    // test compares against this starting count instead of a fixed number.
    const int32_t before = manager->countFactories();
    // Lives on the stack while two factories point at it. Both are released before the end of the
    // test, so neither outlasts it.
    MTimeEditorConstructor constructor("MPartEvent");
    auto* factory = new MTimeWindowFactory("Identity Editor");
    factory->setConstructor(&constructor);
    // Setting up one factory must add exactly one entry. It is a fatal check because the later
    // counts build on it.
    ASSERT_EQ(manager->countFactories(), before + 1);
    auto* copy = dynamic_cast<MTimeWindowFactory*>(factory->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_STREQ(copy->getFactoryId(), "Identity Editor");
    // The same address, not an equal constructor: the copy shares what the source uses.
    EXPECT_EQ(copy->getConstructor(), &constructor);
    // Still one entry, although two factories now carry the same id. The lookup below must
    // therefore find the source and not its copy.
    EXPECT_EQ(manager->countFactories(), before + 1);
    EXPECT_EQ(manager->findFactoryById("Identity Editor"), factory);
    // The copy was not entered in the manager, so releasing it is enough; the source has to be
    // taken out first.
    copy->release();
    // Comes before the release so that the manager isn't left with a factory whose constructor
    // disappears with this function. The final count shows that the shared manager is back as it
    // was found.
    manager->removeFactory(factory);
    factory->release();
    EXPECT_EQ(manager->countFactories(), before);
}

// An editor constructor known by a letter.
class LetterConstructor : public MEditorConstructor {
public:
    // The one answer is returned by both acceptsEvent and openEditor, whatever they are given.
    LetterConstructor(char letter, bool answer) : letter_(letter), answer_(answer) {}
    // The copy constructor carries the letter over, which lets a test match a copy to its source
    // while their addresses differ.
    CmObject* clone() const override { return new LetterConstructor(*this); }
    char getLetter() const { return letter_; }
    bool acceptsEvent(MEvent*) override { return answer_; }
    bool openEditor(const CmContainer&, CmLinkedList&) override { return answer_; }

private:
    char letter_;
    bool answer_;
};

TEST(ClassIdentity, ASwitchableConstructorsCloneOwnsCopiesAndPointsIntoThem)
{
    MMultiEditorConstructor multi;
    auto* key = new LetterConstructor('k', true);
    auto* list = new LetterConstructor('l', true);
    auto* score = new LetterConstructor('s', true);
    // The flag marks the key constructor as the registered default. Setting the score constructor
    // as the current default afterwards puts the two defaults at different positions, 0 and 2, so
    // a clone that mixed them up would be noticed.
    multi.addConstructor(key, "Open Key Editor", true);
    multi.addConstructor(list, "Open List Editor", false);
    // A null name is allowed and reads back as an empty text, which the loop below depends on when
    // it looks at the first character of each name.
    multi.addConstructor(score, nullptr, false);
    ASSERT_TRUE(multi.setDefault(score));

    std::unique_ptr<CmObject> made(multi.clone());
    auto* copy = dynamic_cast<MMultiEditorConstructor*>(made.get());
    ASSERT_NE(copy, nullptr);
    // Fatal, because the loop reads positions 0 to 2 directly.
    ASSERT_EQ(copy->getMembers().getCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* own = static_cast<LetterConstructor*>(copy->getMembers().at(i));
        auto* source = static_cast<LetterConstructor*>(multi.getMembers().at(i));
        EXPECT_NE(own, source);
        EXPECT_EQ(own->getLetter(), source->getLetter());
        // Only a name with text in it must have storage of its own. The score constructor's name
        // is empty, and two empty names may share an address.
        if (*multi.getName(source)) {
            // This compares pointers, while the line after the block compares characters: the
            // copy's name must read the same yet lie elsewhere, so that it doesn't depend on the
            // source staying alive.
            EXPECT_NE(copy->getName(own), multi.getName(source)); // a text of its own
        }
        EXPECT_STREQ(copy->getName(own), multi.getName(source));
    }
    // The defaults sit at the source's positions, in the copy's own list.
    EXPECT_EQ(copy->getDefault(), copy->getMembers().at(multi.getMembers().indexOf(score)));
    EXPECT_EQ(copy->getRegisteredDefault(), copy->getMembers().at(0));
    // The key constructor belongs to the source's list, not to the copy's, so the copy must refuse
    // it as a default.
    EXPECT_FALSE(copy->setDefault(key));
    EXPECT_EQ(copy->findByName("Open List Editor"), copy->getMembers().at(1));
    // Members of the framework copy; one that cannot be copied makes no copy at all.
    MMultiEditorConstructor framework;
    framework.addConstructor(new MTimeEditorConstructor("MAudioPartEvent"), "Audio", true);
    framework.addConstructor(new MTimeEditorConstructor("MPartEvent"), "Time", false);
    std::unique_ptr<CmObject> copied(framework.clone());
    ASSERT_NE(copied, nullptr);
    // Position 1 holds the constructor added second, so its event class shows that both the order
    // and the member's own data came across.
    auto* second = static_cast<MTimeEditorConstructor*>(
        static_cast<MMultiEditorConstructor*>(copied.get())->getMembers().at(1));
    EXPECT_STREQ(second->getEventClass(), "MPartEvent");
    // Differs from its base only in refusing to be copied. Added third, behind two members that
    // copy well, it checks that the clone is given up as a whole and not handed back with a gap or
    // with only two members.
    struct Uncopyable : LetterConstructor {
        Uncopyable() : LetterConstructor('u', true) {}
        CmObject* clone() const override { return nullptr; }
    };
    framework.addConstructor(new Uncopyable(), "Stuck", false);
    // Wrapping the result means that an unexpected copy is still deleted when the expectation
    // fails.
    EXPECT_EQ(std::unique_ptr<CmObject>(framework.clone()), nullptr);
}

TEST(ClassIdentity, ARangeMoveCommandsCloneSharesBothRangesAndRetainsThem)
{
    auto* before = new PRangeSelection(nullptr, nullptr);
    auto* after = new PRangeSelection(nullptr, nullptr);
    // The command takes over the references the two ranges were created with. The counts below
    // show this: each range stands at 2 with the command and its copy alive, one for each command
    // and none for the test.
    auto* command = new PRangeSelectionMoveCommand(nullptr, before, after);
    auto* copy = dynamic_cast<PRangeSelectionMoveCommand*>(command->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRetainCount(), 1);
    // Before anything is executed, the range to apply is the later of the two, and the other one
    // is kept for the way back.
    EXPECT_EQ(copy->getRangeToApply(), after);
    EXPECT_EQ(copy->getOtherRange(), before);
    EXPECT_EQ(before->getRetainCount(), 2);
    EXPECT_EQ(after->getRetainCount(), 2);
    // The copy swaps its own pair; the source's stays.
    copy->execute();
    EXPECT_EQ(copy->getRangeToApply(), before);
    EXPECT_EQ(command->getRangeToApply(), after);
    // The test takes references of its own before it lets the commands go. Each range then goes
    // from 3 to 2 when the command is released and to 1 when the copy is; without these two calls
    // the second release would free the ranges while their counts are still being read.
    before->retain();
    after->retain();
    command->release();
    EXPECT_EQ(before->getRetainCount(), 2);
    copy->release();
    EXPECT_EQ(before->getRetainCount(), 1);
    EXPECT_EQ(after->getRetainCount(), 1);
    before->release();
    after->release();
}

TEST(ClassIdentity, TheMultiPartConstructorClonesAsANewInstanceThatOpensNothingByEvent)
{
    MMultiPartEditorConstructor multi;
    std::unique_ptr<CmObject> copy(multi.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "MMultiPartEditorConstructor");
    // The null event is refused without being looked at as an event.
    EXPECT_FALSE(static_cast<MMultiPartEditorConstructor*>(copy.get())->acceptsEvent(nullptr));
    // Wider adds no clone of its own, so the inherited one must answer null. Otherwise a copy
    // would come back as the base class, without whatever the derived class had added.
    struct Wider : MMultiPartEditorConstructor {};
    Wider wider;
    EXPECT_EQ(std::unique_ptr<CmObject>(wider.clone()), nullptr);
}

TEST(ClassIdentity, TheSkinClientInterfacesStepBackToTheirControllers)
{
    auto* editor = new MTimeEditController();
    // The interface is another base of the controller, so this pointer need not hold the
    // controller's own address. getObject() is the way back to the object itself.
    UDescriptionClient* client = editor;
    EXPECT_EQ(client->getObject(), editor);
    // The names are the keys by which the interface finds a value, and the answer is the
    // controller's own value object, not a copy.
    EXPECT_EQ(client->getValue("snapOnOff"), editor->getSnapValue());
    EXPECT_EQ(client->getValue("soloButton"), editor->getSoloValue());
    EXPECT_EQ(client->getValue("autoScrollButton"), editor->getAutoscrollValue());
    // An unknown name and a null name both answer null, so callers have to check the result before
    // using it.
    EXPECT_EQ(client->getValue("no such value"), nullptr);
    EXPECT_EQ(client->getValue(nullptr), nullptr);
    // Counting through the interface counts the controller.
    client->retain();
    EXPECT_EQ(editor->getRetainCount(), 2);
    client->release();
    EXPECT_EQ(editor->getRetainCount(), 1);

    // An edit unit answers no value of its own through the interface.
    auto* unit = new MEditUnitController();
    UDescriptionClient* unitClient = unit;
    EXPECT_EQ(unitClient->getObject(), unit);
    // The same name found a value on the time editor above, so null here shows that the edit unit
    // doesn't answer it, not that the name is misspelt.
    EXPECT_EQ(unitClient->getValue("snapOnOff"), nullptr);
    // Each of these drops the last reference through the interface, which ends the whole
    // controller; neither unit nor editor may be used afterwards.
    unitClient->release();
    client->release();
}

}} // namespace
} // namespace lumetra::testing
