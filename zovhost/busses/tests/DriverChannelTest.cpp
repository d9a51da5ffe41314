// The driver's channels: output and input pairs, remapping their users, names, gains,
// meters, the pair assignment and the commit.

#include "devices/audio/RecordChannelSet.h"
#include "devices/audio/VolumeTable.h"
#include "zovhost/busses/tests/BusEngineDouble.h"

namespace lumetra {

namespace { namespace LUMETRA_UNIT {

// Adds no set-up of its own. Each test calls make() itself, because the driver's channel counts
// and names have to be in the engine double before the model is built from them.
class DriverChannelTest : public BusModelTest {};

// Its address is passed as a bus client; the value is not used.
int gClient;

// Puts the shared RecordChannelSet into recording, in the order file, arming, start. A failed
// ASSERT leaves just this helper and not the calling test, and it needs the void return type.
void startRecording(int32_t channel) {
    RecordChannelSet& record = RecordChannelSet::instance();
    ASSERT_TRUE(record.setRecordFile(channel, 0, "/tmp/take.wav"));
    ASSERT_TRUE(record.setArmed(channel, true));
    ChannelMask mask(RecordChannelSet::kChannels);
    mask.set(channel);
    ASSERT_TRUE(record.startRecording(mask));
}

// Outputs are named by pair and inputs singly. Output 3 belongs to pair 3 / 2 + 1 = 2 and is its
// right half, hence "BUS 2 R", or "BUS 2" when the pair form is asked for. Failed input lookups
// still write "No Input" into the text. getActiveInputName() takes an ordinal among the active
// inputs, so 2 fails with two active although the driver has eight.
TEST_F(DriverChannelTest, DefaultsFollowTheDriver) {
    AHostBusses& b = make();
    EXPECT_EQ(b.getOutputCount(), 8);
    EXPECT_EQ(b.getInputCount(), 8);
    EXPECT_EQ(b.getActiveOutputCount(), 2);
    EXPECT_EQ(b.getActiveInputCount(), 2);
    CmStr text;
    EXPECT_TRUE(b.getOutputName(3, text, true));
    EXPECT_STREQ(text.text(), "BUS 2");
    EXPECT_TRUE(b.getOutputName(3, text, false));
    EXPECT_STREQ(text.text(), "BUS 2 R");
    EXPECT_FALSE(b.getOutputName(8, text, false));
    EXPECT_TRUE(b.getInputName(7, text));
    EXPECT_STREQ(text.text(), "IN 8");
    EXPECT_FALSE(b.getInputName(8, text));
    EXPECT_STREQ(text.text(), "No Input");
    EXPECT_FALSE(b.getActiveInputName(2, text));
    EXPECT_STREQ(text.text(), "No Input");
    EXPECT_TRUE(b.getActiveInputName(1, text));
    EXPECT_STREQ(text.text(), "IN 2");
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(b.getChannelMapping(c), c & 1);
    EXPECT_EQ(b.getOutputGain(127), AHostBusses::kDefaultGainWord);
    EXPECT_EQ(b.getOutputMap(5), 5);

    // A driver with one input leaves the inputs off.
    AHostBusses::destroyInstance();
    // Has to be set between destroying the old instance and make(), which reads the driver's
    // counts. One input cannot form a pair, so no input is active and ordinal 0 answers -1.
    engine.driverInputs = 1;
    EXPECT_EQ(make().getActiveInputCount(), 0);
    EXPECT_EQ(busses->getActiveInput(0), -1);
}

// Either half names the pair: 7 switches 6 and 7 on, 3 switches 2 and 3 on. Outputs 0, 1, 2, 3, 6
// and 7 are then active, so output 6 has ordinal 4. An ordinal past the active ones answers output
// 0, whereas getActiveInput() answers -1. Switching off a pair that is already off counts as
// success.
TEST_F(DriverChannelTest, OutputPairsSwitchInPairsAndTheFirstPairStays) {
    AHostBusses& b = make();
    EXPECT_FALSE(b.deactivateOutputPair(0, false));
    EXPECT_FALSE(b.deactivateOutputPair(1, false));
    EXPECT_FALSE(b.activateOutputPair(8));
    EXPECT_FALSE(b.activateOutputPair(-1));
    EXPECT_TRUE(b.activateOutputPair(7));
    EXPECT_TRUE(b.isOutputActive(6));
    EXPECT_TRUE(b.isDirty());
    EXPECT_TRUE(b.activateOutputPair(3));
    EXPECT_EQ(b.getActiveOutputCount(), 6);
    EXPECT_EQ(b.getOutputOrdinal(6), 4);
    EXPECT_EQ(b.getActiveOutputChannel(4), 6);
    EXPECT_EQ(b.getActiveOutputChannel(6), 0);
    EXPECT_TRUE(b.deactivateOutputPair(3, false));
    EXPECT_FALSE(b.isOutputActive(2));
    EXPECT_FALSE(b.isOutputActive(3));
    EXPECT_TRUE(b.deactivateOutputPair(3, false)); // already off
    EXPECT_FALSE(b.deactivateOutputPair(8, false));
    expectNoUnscriptedAlerts();
}

// A channel output, a send and a bus output all refer to the pair 2-3. Send value 7 means output
// 3, because the first four send values are the busses. The second argument of
// deactivateOutputPair() is false so that the question is asked; true removes the pair without
// asking.
TEST_F(DriverChannelTest, DeactivatingAnOutputPairInUseAsksToRemap) {
    AHostBusses& b = make();
    activate(4, 0);
    ASSERT_TRUE(b.setChannelOutput(0, 2));
    ASSERT_TRUE(b.setChannelSend(1, 2, 7)); // output 3
    ASSERT_TRUE(b.setBusOutput(2, 2));

    // The answer is scripted before the call that brings up the alert.
    alerts.press("Cancel");
    EXPECT_FALSE(b.deactivateOutputPair(2, false));
    ASSERT_EQ(alerts.records().size(), 1u);
    const dialogs::AlertRequest& asked = alerts.records()[0].request;
    EXPECT_EQ(asked.kind, dialogs::AlertKind::caution);
    EXPECT_EQ(asked.message, "Some channels, sends, or effects refer to this bus. Remap them?");
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Remap", "Cancel"}));
    EXPECT_TRUE(b.isOutputActive(2));
    EXPECT_EQ(b.getChannelOutput(0), 2);
    EXPECT_TRUE(b.commit(false));
    EXPECT_EQ(b.getChannelOutput(0), 2); // the refused removal left no marker behind

    alerts.press("Remap");
    EXPECT_TRUE(b.deactivateOutputPair(2, false));
    EXPECT_TRUE(b.commit(false));
    // References to the removed pair fall back to fixed places: outputs of channels and busses go
    // to destination 0, and a send goes to the bus with its own index, here send 2 to bus 2.
    EXPECT_EQ(b.getChannelOutput(0), 0);
    EXPECT_EQ(b.getChannelSend(1, 2), 2);
    EXPECT_EQ(b.getBusOutput(2), 0);
    EXPECT_EQ(b.getActiveOutputCount(), 2);
    expectNoUnscriptedAlerts();
}

TEST_F(DriverChannelTest, UnusedOutputPairGoesWithoutAQuestion) {
    AHostBusses& b = make();
    activate(4, 0);
    EXPECT_TRUE(b.deactivateOutputPair(2, false));
    EXPECT_TRUE(alerts.records().empty());
}

// The driver offers twelve inputs, but activation stops at eight. Two are active at the start and
// three more pairs fill the limit. After 6-7 are switched off there is room for 10-11, which take
// the ordinals 6 and 7, so input 11 is found at ordinal 7.
TEST_F(DriverChannelTest, AtMostEightInputsAreActive) {
    engine.driverInputs = 12;
    AHostBusses& b = make();
    EXPECT_TRUE(b.activateInputPair(2));
    EXPECT_TRUE(b.activateInputPair(5));
    EXPECT_EQ(b.getActiveInputCount(), 6);
    EXPECT_TRUE(b.activateInputPair(7)); // the eighth
    EXPECT_EQ(b.getActiveInputCount(), 8);
    EXPECT_FALSE(b.activateInputPair(8)); // the ninth, silently
    EXPECT_FALSE(b.isInputActive(8));
    EXPECT_FALSE(b.activateInputPair(12));
    EXPECT_FALSE(b.activateInputPair(-1));
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(b.deactivateInputPair(7, true));
    EXPECT_TRUE(b.activateInputPair(11));
    EXPECT_EQ(b.getActiveInput(7), 11);
    EXPECT_EQ(b.getInputOrdinal(11), 7);
}

// Mappings hold ordinals, not input numbers. Without inputs 2-3, input 4 drops from ordinal 4 to 2
// and input 5 from 5 to 3, and the mappings must follow so that each channel keeps its physical
// input. Ordinals below the gap stay. The shift is visible before the commit, which then passes
// the new ordinals to the engine.
TEST_F(DriverChannelTest, DeactivatingInputsMovesLaterOrdinalsDown) {
    AHostBusses& b = make();
    activate(2, 6);
    ASSERT_TRUE(b.setChannelInput(0, 4));
    ASSERT_TRUE(b.setChannelInput(3, 5));
    EXPECT_TRUE(b.deactivateInputPair(2, false)); // nobody records from inputs 2-3
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(b.getChannelMapping(0), 2);
    EXPECT_EQ(b.getChannelMapping(3), 3);
    EXPECT_EQ(b.getChannelMapping(1), 1);
    ASSERT_TRUE(b.commit(false));
    EXPECT_EQ(b.getActiveInput(2), 4);
    EXPECT_TRUE(engine.called("input 0 2"));
}

// Two things happen on "Remap". Channel 5 records from the pair being removed and goes back to its
// default ordinal, 5 & 1 = 1, with its monitoring switched off. Channel 6 is on a later input and
// just moves down from 4 to 2. After "Cancel" mapping and input are unchanged.
TEST_F(DriverChannelTest, DeactivatingInputsInUseAsksToRemap) {
    AHostBusses& b = make();
    activate(2, 6);
    ASSERT_TRUE(b.setChannelInput(5, 2));
    ASSERT_TRUE(b.setChannelInput(6, 4));

    alerts.press("Cancel");
    EXPECT_FALSE(b.deactivateInputPair(3, false));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Some channel input buses refer to this bus. Remap them?");
    EXPECT_EQ(b.getChannelMapping(5), 2);
    EXPECT_TRUE(b.isInputActive(2));

    alerts.press("Remap");
    EXPECT_TRUE(b.deactivateInputPair(3, false));
    EXPECT_EQ(b.getChannelMapping(5), 1); // channel & 1
    EXPECT_EQ(b.getChannelMapping(6), 2);
    EXPECT_TRUE(engine.called("monitor 5 0"));
    EXPECT_FALSE(b.deactivateInputPair(8, false));
    expectNoUnscriptedAlerts();
}

TEST_F(DriverChannelTest, RecordingBlocksInputChanges) {
    AHostBusses& b = make();
    startRecording(0);
    EXPECT_FALSE(b.activateInputPair(2));
    // Passing true skips the remap question but not the recording check.
    EXPECT_FALSE(b.deactivateInputPair(0, true));
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[0].request.message, "Not while recording, please.");
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    EXPECT_FALSE(b.setChannelInput(1, 0));
    EXPECT_EQ(alerts.records().size(), 2u); // input assignments are refused silently
}

// With four active inputs the valid ordinals are 0-3, and the valid channels are 0-15. When the
// engine refuses, the mapping keeps its earlier value, which for channel 2 is the default 2 & 1 =
// 0.
TEST_F(DriverChannelTest, ChannelInputNeedsAValidOrdinalChannelAndTheEngine) {
    AHostBusses& b = make();
    activate(2, 4);
    struct Case {
        int32_t channel;
        int32_t ordinal;
        bool accepted;
    };
    const Case cases[] = {{0, 3, true}, {0, 4, false}, {0, -1, false}, {15, 0, true}, {16, 0, false}, {-1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(b.setChannelInput(c.channel, c.ordinal), c.accepted) << c.channel << " " << c.ordinal;
    engine.refused = {"input 2"};
    EXPECT_FALSE(b.setChannelInput(2, 3));
    EXPECT_EQ(b.getChannelMapping(2), 0);
}

// With no output active, a commit switches the first pair on and not all six outputs.
TEST_F(DriverChannelTest, CommitWithoutActiveOutputsTakesTheFirstPairOnly) {
    engine.driverOutputs = 0;
    AHostBusses& b = make();
    EXPECT_EQ(b.getActiveOutputCount(), 0);
    engine.driverOutputs = 6;
    b.adaptToDriver(); // the new outputs arrive switched off
    EXPECT_EQ(b.getActiveOutputCount(), 2);
    EXPECT_TRUE(b.isOutputActive(0));
    EXPECT_TRUE(b.isOutputActive(1));
    EXPECT_FALSE(b.isOutputActive(2));
    EXPECT_EQ(engine.lastOutputs, 2);
    // The list holds the active inputs first and then the outputs: inputs 0 1, outputs 0 1.
    EXPECT_EQ(engine.lastChannels, (std::vector<int32_t>{0, 1, 0, 1}));
}

// One output cannot make up a first pair. The commit has to accept the single output and finish,
// which the count of exactly one channel list checks.
TEST_F(DriverChannelTest, CommitOnADriverWithOneOutputEnds) {
    engine.driverOutputs = 1;
    AHostBusses& b = make();
    engine.clear();
    EXPECT_TRUE(b.commit(true));
    EXPECT_EQ(engine.calls("channels").size(), 1u);
    EXPECT_EQ(engine.lastOutputs, 1);
    EXPECT_EQ(b.getActiveOutputCount(), 1);
}

// Inputs 0, 1, 4, 5 and outputs 0, 1, 6, 7 are active, so the list reads "4 4" for the counts,
// then the inputs, then the outputs. The hook log fixes the order around it: stop, hand over the
// list, restart, refresh.
TEST_F(DriverChannelTest, CommitHandsOverTheChannelListAndReappliesEverything) {
    AHostBusses& b = make();
    ASSERT_TRUE(b.activateInputPair(4));
    ASSERT_TRUE(b.activateOutputPair(6));
    ASSERT_TRUE(b.setChannelOutput(3, 1));
    engine.clear();
    hookLog.clear();
    ASSERT_TRUE(b.commit(false));
    EXPECT_EQ(hookLog, (std::vector<std::string>{"stop", "channels", "restart 1", "refresh"}));
    EXPECT_EQ(engine.calls("channels"), (std::vector<std::string>{"channels 4 4: 0 1 4 5 0 1 6 7"}));
    // After the list: the shift and the re-application each route the deck's 16 channels
    // and the bus outputs; the inputs are applied once.
    EXPECT_EQ(engine.calls("out").size(), 2u * 16u);
    EXPECT_EQ(engine.calls("send").size(), 2u * 16u * 4u);
    EXPECT_EQ(engine.calls("input").size(), 16u);
    EXPECT_EQ(engine.calls("bus").size(), 2u * 4u);
    EXPECT_EQ(engine.log.front().substr(0, 8), "channels");
    // Channel 3 was set to output 1, but the engine is given the first output of the pair.
    EXPECT_TRUE(engine.called("out 3 0"));
    EXPECT_FALSE(b.isDirty());

    engine.clear();
    hookLog.clear();
    EXPECT_TRUE(b.commit(false)); // nothing changed
    EXPECT_TRUE(engine.log.empty());
    EXPECT_TRUE(hookLog.empty());
    // Passing true commits even when nothing is dirty.
    EXPECT_TRUE(b.commit(true));
    EXPECT_EQ(engine.calls("channels").size(), 1u);

    engine.refused = {"channels"};
    EXPECT_FALSE(b.commit(true));
}

// Removing a pair moves the mappings at once, while adding one moves them at the commit. Channel 0
// records from input 2 at ordinal 2. Without inputs 0-1 that is ordinal 0, and when the pair
// returns in front of it the commit raises the mapping to 2 again. The physical input stays the
// same all the way.
TEST_F(DriverChannelTest, InputPairAddedLaterMovesTheOrdinalsBehindIt) {
    AHostBusses& b = make();
    activate(2, 4);
    ASSERT_TRUE(b.setChannelInput(0, 2));
    ASSERT_TRUE(b.deactivateInputPair(0, true));
    EXPECT_EQ(b.getChannelMapping(0), 0);
    ASSERT_TRUE(b.activateInputPair(0)); // ordinal 0, before the pair now in use
    ASSERT_TRUE(b.commit(false));
    EXPECT_EQ(b.getChannelMapping(0), 2);
    EXPECT_EQ(b.getActiveInput(2), 2);
}

// Both arguments may name either half of a pair. Assigning driver pair 4-5 to the outputs 0-1
// swaps the two map entries, so 4-5 now lead to 0-1 and no driver output is used twice. The method
// commits by itself, which is why the new list is already in the engine.
TEST_F(DriverChannelTest, AssigningADriverPairSwapsMapsAndUndoesAFailedCommit) {
    AHostBusses& b = make();
    EXPECT_TRUE(b.assignOutputPair(1, 4));
    EXPECT_EQ(b.getOutputMap(0), 4);
    EXPECT_EQ(b.getOutputMap(1), 5);
    EXPECT_EQ(b.getOutputMap(4), 0);
    EXPECT_EQ(b.getOutputMap(5), 1);
    EXPECT_EQ(engine.lastChannels, (std::vector<int32_t>{0, 1, 4, 5}));

    engine.clear();
    EXPECT_TRUE(b.assignOutputPair(0, 5)); // already there: no commit
    EXPECT_FALSE(engine.called("channels"));
    EXPECT_FALSE(b.assignOutputPair(0, 8));
    EXPECT_FALSE(b.assignOutputPair(8, 0));
    EXPECT_FALSE(b.assignOutputPair(0, -2));

    // The swap is made before the commit, so a refused list has to be swapped back: 0 stays on 4
    // and 6 on 6.
    engine.refused = {"channels"};
    EXPECT_FALSE(b.assignOutputPair(0, 6));
    EXPECT_EQ(b.getOutputMap(0), 4);
    EXPECT_EQ(b.getOutputMap(6), 6);
}

// The suffix is added for the first output of a pair whose name occurs elsewhere too, so output 1
// stays "Device" and the single "Other" stays plain. Six names are given for eight outputs, and
// output 7 gets "Out 8".
TEST_F(DriverChannelTest, DriverNamesGetPairSuffixesOnlyWhenUniqueNamesAreAsked) {
    engine.outputNames = {"Device", "Device", "Device", "Device", "Other", "Other2"};
    engine.inputNames = {"Mic", "Line", "Mic"};
    AHostBusses& b = make();
    CmStr text;
    struct Case {
        int32_t output;
        bool unique;
        const char* text;
    };
    const Case cases[] = {{0, true, "Device 1+2"}, {2, true, "Device 3+4"}, {0, false, "Device"},
                          {1, true, "Device"},     {4, true, "Other"},      {7, true, "Out 8"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(b.getOutputDriverName(c.output, text, c.unique)) << c.output;
        EXPECT_STREQ(text.text(), c.text) << c.output;
    }
    EXPECT_FALSE(b.getOutputDriverName(8, text, true));
    // For inputs the last argument works the other way round: false adds the number and true gives
    // the plain name. The number counts inputs of the same name, so input 2 is "Mic 2", the second
    // "Mic", and not "Mic 3".
    EXPECT_TRUE(b.getInputDriverName(2, text, false));
    EXPECT_STREQ(text.text(), "Mic 2");
    EXPECT_TRUE(b.getInputDriverName(0, text, false));
    EXPECT_STREQ(text.text(), "Mic 1");
    EXPECT_TRUE(b.getInputDriverName(2, text, true));
    EXPECT_STREQ(text.text(), "Mic");
    EXPECT_TRUE(b.getInputDriverName(1, text, false));
    EXPECT_STREQ(text.text(), "Line");
}

// Setting an output name also sets the next output's, so naming 2 makes 3 "Monitor R". An empty
// name brings the default back: output 4 is in pair 4 / 2 + 1 = 3, "BUS 3 L". Input names apply to
// one input, and input 8 is past the driver's last.
TEST_F(DriverChannelTest, NamesArePairwiseForOutputsAndNeverEmpty) {
    AHostBusses& b = make();
    b.setOutputName(2, "Monitor");
    b.setOutputName(4, "");
    b.setOutputName(7, "Last"); // no output 8 to take the name too
    b.setInputName(3, "Guitar");
    b.setInputName(8, "Nothing");
    CmStr text;
    EXPECT_TRUE(b.getOutputName(3, text, false));
    EXPECT_STREQ(text.text(), "Monitor R");
    EXPECT_TRUE(b.getOutputName(4, text, false));
    EXPECT_STREQ(text.text(), "BUS 3 L");
    EXPECT_TRUE(b.getOutputName(7, text, true));
    EXPECT_STREQ(text.text(), "Last");
    EXPECT_TRUE(b.getInputName(3, text));
    EXPECT_STREQ(text.text(), "Guitar");
    // Appends to what the text already holds, without a separator; the previous lookup left
    // "Guitar" there.
    AHostBusses::appendNumber(text, 42);
    EXPECT_STREQ(text.text(), "Guitar42");
}

// The fader step is (word >> 8) & 0x7F: 0x4000 gives 0x40, and 0xE500 gives 0x65. The word itself
// is stored unmasked. A change to one output sends both gains of its pair, so setting output 3
// also sends output 2's default, which is step 0x65.
TEST_F(DriverChannelTest, GainWordsUseBitsEightToFourteenAndReachActivePairs) {
    AHostBusses& b = make();
    activate(4, 0);
    const VolumeTable& table = VolumeTable::instance();
    engine.parameters.clear();
    b.setOutputGain(3, 0x4000);
    b.setOutputGain(0, 0xE500); // bit 15 is not part of the step
    ASSERT_EQ(engine.parameters.size(), 2u);
    EXPECT_EQ(engine.parameters[0], "2 15 " + std::to_string(table.faderValue(0x65)) + " " +
                                        std::to_string(table.faderValue(0x40)) + " 0");
    EXPECT_EQ(engine.parameters[1], "0 15 " + std::to_string(table.faderValue(0x65)) + " " +
                                        std::to_string(table.faderValue(0x65)) + " 0");
    EXPECT_EQ(b.getOutputGain(0), 0xE500);

    engine.parameters.clear();
    // Gain words are kept for 128 outputs, far more than the driver has. Index 127 is the last and
    // 128 is ignored.
    b.setOutputGain(6, 0x1000); // inactive: stored only
    b.setOutputGain(127, 0x1000);
    b.setOutputGain(128, 0x1000);
    EXPECT_TRUE(engine.parameters.empty());
    EXPECT_EQ(b.getOutputGain(6), 0x1000);
    EXPECT_EQ(b.getOutputGain(127), 0x1000);
}

// Meters are addressed by -(ordinal + 1). With outputs 0, 1, 6 and 7 active, output 6 has ordinal
// 2 and reads meter -3. Output 4 is inactive and answers 0 without asking the engine.
TEST_F(DriverChannelTest, OutputLevelsReadTheMeterOfTheOutputOrdinal) {
    AHostBusses& b = make();
    activate(2, 0);
    ASSERT_TRUE(b.activateOutputPair(6));
    ASSERT_TRUE(b.commit(false));
    engine.meters[-3] = 0.5f;
    EXPECT_FLOAT_EQ(b.getOutputLevel(6), 0.5f);
    EXPECT_FLOAT_EQ(b.getOutputLevel(4), 0.0f);
    EXPECT_FALSE(engine.called("meter -5"));
}

// The routes are set up first and the refusals added afterwards, otherwise the set-up itself would
// fail. Elsewhere a refusal keeps the old value, but the reset stores the defaults regardless:
// channel 1 goes to output 0 and channel 3 to ordinal 1. The model stays dirty, so a commit is
// still due.
TEST_F(DriverChannelTest, ResetGoesBackToTheDefaultsEvenWhereTheEngineRefuses) {
    AHostBusses& b = make();
    activate(6, 4);
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &gClient, nullptr, 0);
    ASSERT_TRUE(b.setChannelOutput(1, 6));
    ASSERT_TRUE(b.setChannelSend(1, 0, 3));
    ASSERT_TRUE(b.setChannelInput(3, 3));
    ASSERT_TRUE(b.setBusOutput(2, 4));
    b.setOutputName(0, "Main");
    engine.refused = {"input 3", "out 1"};
    b.resetToDefaults();
    EXPECT_EQ(b.getActiveOutputCount(), 2);
    EXPECT_EQ(b.getActiveInputCount(), 2);
    EXPECT_EQ(b.getChannelOutput(1), 0);
    EXPECT_EQ(b.getChannelSend(1, 0), 0);
    EXPECT_EQ(b.getChannelMapping(3), 1);
    EXPECT_EQ(b.getBusOutput(2), 0);
    CmStr text;
    b.getOutputName(0, text, true);
    EXPECT_STREQ(text.text(), "BUS 1");
    EXPECT_TRUE(b.isDirty());
}

}} // namespace
} // namespace lumetra
