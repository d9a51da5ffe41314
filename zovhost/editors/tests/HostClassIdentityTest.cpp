// The run-time identities of the plug-in host's classes from one table: each
// class's chain of names from itself to CmObject, its exact name test and isA
// both ways; a class the registry can make is made by name, asked the same
// questions, cloned (or found to refuse) and destroyed, so the leak checker
// sees every copy end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/containers/ValueArray.h"
#include "foundation/containers/ValueSortedArray.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/tests/TypeChainSupport.h"
#include "mixer/model/PMixerChannel.h"
#include "ui/controls/UMatrixDef.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVPerformanceWindow.h"
#include "zovhost/deck/ZOVPorts.h"
#include "zovhost/deck/ZOVPreviewer.h"
#include "zovhost/deck/ZOVRecordDialog.h"
#include "zovhost/deck/ZOVSetupView.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVChannelPorts.h"
#include "zovhost/mixer/ZOVEqPreset.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZOVSpeakerArrangement.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/ZOVParamValue.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// What a clone of an instance made by name answers.
enum class Copy {
    Clones, // a new object of the class
    Refuses, // none: the object owns windows, engines or process-wide tables
};

struct Row {
    const char* name;
    const FTypeNames* names;
    const char* chain; // the bases, nearest first, " > " between them
    Copy copy;
    std::vector<const char*> notA; // near names that are not in the chain
};

#define ROW(Class, chain, copy, ...) Row{#Class, &Class::typeNames, chain, Copy::copy, {__VA_ARGS__}}

const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        // Effect windows, deck, previewer, performance pane and plug-in manager.
        ROW(ZOVFXNewWindow, "UDocWindow > UWindow > UView > FShared > CmObject", Refuses, "UBaseView", "ZOVFXWindow"),
        ROW(ZOVFXParam, "UView > FShared > CmObject", Refuses, "UBaseView", "ZOVFXParamEditor"),
        ROW(ZOVFXParamEditor, "UBaseView > UView > FShared > CmObject", Refuses, "ZOVFXParamEditorView"),
        ROW(ZOVFXParamEditorView, "UView > FShared > CmObject", Refuses, "ZOVFXParamEditor", "UBaseView"),
        ROW(ZOVFXHeaderView, "UView > FShared > CmObject", Refuses, "UBaseView"),
        ROW(ZOVFXEditorView, "UView > FShared > CmObject", Refuses, "ZOVFXEditor", "UBaseView"),
        ROW(ZOVFXEditor, "UBaseView > UView > FShared > CmObject", Refuses, "ZOVFXEditorView", "UDocWindow"),
        ROW(ZOVFXWindow, "UBaseView > UView > FShared > CmObject", Refuses, "UDocWindow", "UWindow"),
        ROW(ZOVSynFXWindow, "ZOVFXWindow > UBaseView > UView > FShared > CmObject", Refuses, "UDocWindow",
            "ZOVIFXWindow", "ZOVMFXWindow"),
        ROW(ZOVIFXWindow, "ZOVFXWindow > UBaseView > UView > FShared > CmObject", Refuses, "UDocWindow",
            "ZOVSynFXWindow", "ZOVMFXWindow"),
        ROW(ZOVMFXWindow, "ZOVFXWindow > UBaseView > UView > FShared > CmObject", Refuses, "UDocWindow",
            "ZOVSynFXWindow", "ZOVIFXWindow"),
        ROW(ZOVPreviewer, "PPreviewer > FShared > CmObject", Clones, "PDevice"),
        // The ports' shared single-port layer sits between the port kinds and
        // PPort.
        ROW(ZOVOutput, "POutput > PSinglePort > PPort > GModel > FShared > CmObject", Clones, "PInput", "ZOVInput"),
        ROW(ZOVInput, "PInput > PSinglePort > PPort > GModel > FShared > CmObject", Clones, "POutput", "ZOVOutput"),
        ROW(ZOVDeck, "PAudioDevice > PDevice > PDeviceNode > FNode > FShared > CmObject", Refuses, "PMixerDevice"),
        ROW(ZOVPerformanceWindow, "UBaseView > UView > FShared > CmObject", Refuses, "UWindow"),
        ROW(AFxManager, "CmObject", Refuses, "FShared"),
        ROW(ANEffect, "PDeviceNode > FNode > FShared > CmObject", Refuses, "PDevice"),
        ROW(ZOVParamValue, "UFloatValue > UValue > FShared > CmObject", Clones, "UIntValue"),
        // Setup, speaker, mixer device and channel classes.
        ROW(UMatrixDef, "CmObject", Clones, "FShared"),
        ROW(ZOVRecordDialog, "UModalDialog > UWindow > UView > FShared > CmObject", Refuses, "UBaseView"),
        ROW(ZOVExpertOptions, "UModalDialog > UWindow > UView > FShared > CmObject", Refuses, "UBaseView"),
        ROW(ZOVSetupView, "UView > FShared > CmObject", Refuses, "UBaseView", "UModalDialog"),
        ROW(PMixerChannel, "PChannel > PDeviceNode > FNode > FShared > CmObject", Refuses, "PDevice"),
        ROW(ZOVSpeakerArrangement, "FShared > CmObject", Clones, "ZOVSpeakerProperties"),
        ROW(ZOVSpeakerProperties, "FShared > CmObject", Clones, "ZOVSpeakerArrangement"),
        ROW(ZOVMixerDevice, "PMixerDevice > PDevice > PDeviceNode > FNode > FShared > CmObject", Refuses,
            "PAudioDevice"),
        ROW(ZOVEqPreset, "FShared > CmObject", Clones, "UValue"),
        ROW(ZOVChannelOutput, "POutput > PSinglePort > PPort > GModel > FShared > CmObject", Clones, "PInput",
            "ZOVOutput"),
        ROW(ZOVChannelInput, "PInput > PSinglePort > PPort > GModel > FShared > CmObject", Clones, "POutput",
            "ZOVInput"),
        ROW(ZOVChannel, "PMixerChannel > PChannel > PDeviceNode > FNode > FShared > CmObject", Refuses, "PDevice"),
    };
    return table;
}

#undef ROW

TEST(HostClassIdentity, EveryChainRunsExactlyFromTheClassToCmObject)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        expectDeclaredIdentity(row.names, row.name, row.chain, row.notA);
        // Names compare whole and byte for byte.
        const std::string name(row.name);
        EXPECT_FALSE(row.names->isA(name.substr(0, name.size() - 1).c_str()));
        EXPECT_FALSE(row.names->isA((name + " ").c_str()));
        std::string lower = name;
        lower[0] = char(lower[0] + ('a' - 'A'));
        EXPECT_FALSE(row.names->isA(lower.c_str()));
        EXPECT_FALSE(row.names->isA(""));
        EXPECT_FALSE(row.names->isA(nullptr));
    }
}

TEST(HostClassIdentity, ClassesMadeByNameAnswerTheTableCloneAsThemselvesOrRefuse)
{
    const FClassRegistry& registry = FClassRegistry::getRegistry();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const FClass* record = registry.findClass(row.name);
        ASSERT_NE(record, nullptr);
        if (!record->getFactory())
            continue; // made only with a device: checked through its declaration and
                      // below
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), row.name);
        EXPECT_TRUE(made->isTypeOf(row.name));
        EXPECT_EQ(made->getClassInfo(), record);
        for (const std::string& base : splitChain(row.chain)) {
            EXPECT_TRUE(made->isA(base.c_str())) << base;
            EXPECT_FALSE(made->isTypeOf(base.c_str())) << base;
        }
        for (const char* other : row.notA)
            EXPECT_FALSE(made->isA(other)) << other;
        CmObject* copy = made->clone();
        if (row.copy == Copy::Refuses) {
            EXPECT_EQ(copy, nullptr);
        } else {
            EXPECT_NE(copy, nullptr);
        }
        if (copy) {
            EXPECT_NE(copy, made);
            EXPECT_STREQ(copy->getClassName(), row.name);
            EXPECT_EQ(copy->getClassInfo(), record);
            if (copy->isA("FShared")) {
                EXPECT_EQ(copy->getRetainCount(), 1);
            }
            copy->release();
        }
        made->release();
    }
}

// The deck's dialogs are made only around a device; one without answers no copy
// either.
TEST(HostClassIdentity, TheDecksDialogsRefuseACopy)
{
    auto* record = new ZOVRecordDialog();
    auto* expert = new ZOVExpertOptions();
    EXPECT_STREQ(record->getClassName(), "ZOVRecordDialog");
    EXPECT_STREQ(expert->getClassName(), "ZOVExpertOptions");
    EXPECT_EQ(record->clone(), nullptr);
    EXPECT_EQ(expert->clone(), nullptr);
    record->release();
    expert->release();
}

// The synthesiser's, insert's and master effect windows are effect windows, not
// document windows; the editor's own document window is the other way round.
TEST(HostClassIdentity, EffectWindowsAndTheEditorsDocumentWindowStandApart)
{
    for (const FTypeNames* names : {&ZOVSynFXWindow::typeNames, &ZOVIFXWindow::typeNames, &ZOVMFXWindow::typeNames}) {
        SCOPED_TRACE(names->name);
        EXPECT_TRUE(names->isA("ZOVFXWindow"));
        EXPECT_TRUE(names->isA("UBaseView"));
        EXPECT_FALSE(names->isA("UDocWindow"));
        EXPECT_FALSE(names->isA("UWindow"));
    }
    EXPECT_FALSE(ZOVFXNewWindow::typeNames.isA("ZOVFXWindow"));
    EXPECT_FALSE(ZOVFXNewWindow::typeNames.isA("UBaseView"));
    EXPECT_TRUE(ZOVFXNewWindow::typeNames.isA("UDocWindow"));
    EXPECT_TRUE(ZOVFXNewWindow::typeNames.isA("UWindow"));
}

TEST(HostClassIdentity, AMatrixDefinitionsCloneKeepsItsTableAndASubclassRefuses)
{
    UMatrixDef definition;
    auto* table = reinterpret_cast<UMatrixView*>(&definition); // only compared, never used
    definition.setView(table);
    CmObject* copy = definition.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<UMatrixDef*>(copy)->getView(), table);
    delete copy;
    // A subclass's own fields would be lost in a base copy.
    struct Rows : UMatrixDef {};
    Rows rowsDefinition;
    EXPECT_EQ(rowsDefinition.clone(), nullptr);
}

// The word array of the deck: growth by its step, a fixed capacity at step 0,
// the default element outside the count.
TEST(HostClassIdentity, TheWordArrayGrowsByItsStepAndAFixedOneRefusesWhenFull)
{
    struct Case {
        int32_t capacity;
        int32_t step;
        int32_t appends;
        int32_t kept;
    };
    const Case cases[] = {
        {2, 0, 1, 1}, // below the capacity
        {2, 0, 2, 2}, // at it
        {2, 0, 3, 2}, // one above: refused, the count stays
        {0, 0, 1, 0}, // no storage and no growth
        {2, 3, 3, 3}, // one above with a step: grows
        {0, 10, 11, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.capacity << "/" << c.step << "/" << c.appends);
        ValueArray<uint32_t> words(c.capacity, c.step);
        int32_t accepted = 0;
        for (int32_t i = 0; i < c.appends; ++i)
            accepted += words.add(uint32_t(100 + i)) ? 1 : 0;
        EXPECT_EQ(accepted, c.kept);
        EXPECT_EQ(words.getCount(), c.kept);
        for (int32_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(words.at(i), uint32_t(100 + i));
        EXPECT_EQ(words.at(-1), 0u);
        EXPECT_EQ(words.at(c.kept), 0u);
    }
    EXPECT_EQ(ValueArray<uint32_t>().getGrowthStep(), 10);
    // Copies take the step and the elements in order.
    ValueArray<uint32_t> source(0, 4);
    for (uint32_t w : {7u, 8u, 7u})
        source.add(w);
    ValueArray<uint32_t> copy(source);
    EXPECT_EQ(copy.getGrowthStep(), 4);
    ASSERT_EQ(copy.getCount(), 3);
    EXPECT_EQ(copy.at(2), 7u);
    // Removing an element removes its first occurrence.
    EXPECT_TRUE(copy.remove(7u));
    ASSERT_EQ(copy.getCount(), 2);
    EXPECT_EQ(copy.at(0), 8u);
    EXPECT_EQ(copy.at(1), 7u);
}

struct Pair {
    uint32_t key = 0;
    uint32_t value = 0;
    bool operator==(const Pair&) const = default;
};
struct KeyOfPair{
    static uint32_t key(const Pair& pair) { return pair.key; }
};

TEST(HostClassIdentity, ThePairArrayOrdersByUnsignedKeyAndAnswersTheFirstOfEqualKeys)
{
    ValueSortedArray<Pair, KeyOfPair> pairs;
    EXPECT_EQ(pairs.getGrowthStep(), 10);
    for (Pair p :
        {Pair{5, 50}, Pair{3, 30}, Pair{5, 51}, Pair{1, 10}, Pair{0xFFFFFFFFu, 1}, Pair{0x80000000u, 2}})
        ASSERT_TRUE(pairs.add(p));
    const Pair order[] = {{1, 10}, {3, 30}, {5, 50}, {5, 51}, {0x80000000u, 2}, {0xFFFFFFFFu, 1}};
    ASSERT_EQ(pairs.getCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pairs.at(i), order[i]) << i;
    EXPECT_EQ(pairs.indexOf(Pair{5, 0}), 2);
    EXPECT_EQ(pairs.find(Pair{5, 0}), (Pair{5, 50}));
    // Missing keys: below the first, between two and above the last answer {0,
    // 0}.
    for (uint32_t missing : {0u, 2u, 4u, 6u, 0xFFFFFFFEu})
        EXPECT_EQ(pairs.find(Pair{missing, 9}), Pair{}) << missing;
}

}} // namespace
} // namespace lumetra::testing
