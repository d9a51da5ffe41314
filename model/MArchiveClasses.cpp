#include "model/MArchiveClasses.h"

#include "foundation/object/FArchive.h"
#include "model/PPool.h"

namespace lumetra {

namespace {

// The tree's own classes and, for the pool it owns, the pool's (which media classes extend).
class ModelClasses : public FClassFilter {
public:
    explicit ModelClasses(const FClassAllowList* own) : own_(own) {}
    bool allows(const FClass& record) const override
    {
        return own_->allows(record) || PPool::archiveClasses().allows(record);
    }

private:
    const FClassAllowList* own_;
};

} // namespace

const FClassFilter& modelArchiveClasses()
{
    static const FClassAllowList* own = new FClassAllowList{
        // The tree.
        "MDataNode", "MListNode", "MEventList", "MPartEvent", "MPartNode", "MGroupEvent", "MTrackList",
        "MTrack", "MTrackEvent", "MAutomationNode", "MDeviceTrackEvent", "MAutomationTrackEvent", "MFolderTrack",
        "MAutomationTrack", "MAutoListNode", "MParamEvent",
        "MVirtualGroup", "MVirtualGroupEvent", "MArrayNode", "MEventArray",
        // The root, under both its names, and what it owns.
        "MRoot", "Root of Engine", "FPath", "FNPath", "PPool", "MTempoTrackEvent", "MSignatureTrackEvent",
        "MMarkerTrackEvent", "MMarkerEvent", "MRangeMarkerEvent", "MCycleEvent",
        "TTempoTrack", "TSignatureTrack", "MTempoEvent", "MTimeSignatureEvent",
        "PTrackList", "PZoomLocations", "MAutoFadeSetting",
        // Audio tracks (the older folder name included), their events, ports and fades.
        "MAudioTrackEvent", "MAudioTrackFolder", "MAudioTrack", "MAudioInput", "MAudioOutput", "MAudioEvent",
        "MFadeIn", "MFadeOut", "MCrossFade", "MAudioPartEvent", "MAudioPart",
        // The video track, its connection and output, and its events.
        "MVideoTrackEvent", "MVideoTrack", "MVideoOutput", "MVideoEvent",
        // MIDI tracks, and the ports older files stored with them.
        "MMidiTrackEvent", "MMidiTrack", "PMidiInput", "PMidiOutput",
        // The MIDI track's mixer channel and its effect nodes; an effect of a class the
        // program does not know is kept whole.
        "PMidiChannel", "PMidiEffectBase", "TrackParaEffect", "PEventReader", "PDuplicator", "PExtendedDuplicator",
        "PUnitEndPoint", "ThruFilter", "PMidiEffect", "PTestEffect", "ReGroover", "DensityProcessor", "MidiEnveloper",
        "MidiCompressor", "GenericCCPlug", "PTransformEffect", "PMidiEffectPlugin", "CtmEffect", "FKeptRecord", "FAttributes", "PEchoGenerator", "PAutoPanner", "PMidiArpeggiator", "ChordProcessor", "HmtProcessor",
        // The input transformer's modules: logical presets' tokens and their operand values.
        "leToken", "leConditionTarget", "lePositionTarget", "leValue1Target", "leValue2Target", "leValue3Target",
        "leChannelTarget", "leLengthTarget", "leFlagsTarget", "leTypesTarget", "LeUIntValue", "LeUFloatValue",
        "LeTTimeValue", "LeTypeValue", "LEMidiChannelValue", "LeFlagsValue", "UIntValue", "leActionBase",
        "leActionTargetStart", "leActionTargetLength", "leActionTargetValue1", "leActionTargetValue2",
        "leActionTargetValue3", "leActionTargetChannel", "leActionTargetTypes", "leActionTargetFlags",
        // What their parts hold, so that a reopened project keeps its MIDI.
        "MMidiPartEvent", "MMidiPart", "MMidiNote", "MMidiPolyPressure", "MMidiController", "MMidiProgramChange",
        "MMidiAfterTouch", "MMidiPitchBend", "MMidiSysex", "MChordEvent", "MSmfEvent", "PSysexChunk",
        // Their score marks and the marks' records.
        "MScoreEvent", "MLineEvent", "CmAttribCollection", "ScCoordAttrib", "ScTextAttrib", "ChordData",
        "ScDamperAttrib", "ScArpAttrib", "ScQuantizeAttrib", "ScSpacerData", "ScLongValue", "ScRehearsalData",
        "ScGlobalTextAttrib", "ScLineData", "ScOctaveData", "ScTrillerData", "ScEndingData", "SlurData",
        "ScTupletAttrib", "ScNoteAttrib",
        // The bar line kinds the project root keeps ('Meas').
        "ScMeasureKind",
        // The score layouts the project root keeps ('PLay'): their events, marker trees and forms.
        "PLayoutTrack", "MLayout", "ScTrackID", "LayoutMarkerTree", "CmIDLinkedList", "Xmarker", "Ymarker",
        "GrandStaff", "ScLayoutForm",
        // The staff settings a MIDI track keeps for its score, its staff names as texts.
        "StaffKeyClefAttrib", "StaffQuantizeAttrib", "StaffDrumAttrib", "StaffSizeAttrib", "StaffInstrumentAttrib",
        "Polyphonic", "CmString",
        // The curves of the automatic fade settings.
        "MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator", "MPowerInterpolator", "MSpline",
        "MFramedSpline", "MEqualPowerInterpolator",
        // The MIDI editors' settings the root keeps for the project.
        "PMidiEditSettings",
        // The score settings ('SSet': the font table, the score sets, the fonts and margins)
        // and the page format ('Prnt') the root keeps once a score was opened on it.
        "ScSetupWrapper", "UFontDesc", "UFont", "ScStatusSet", "ScSetSwitches", "ScHWHStyleSet", "ScChordSet",
        "ScChordFontSet", "ScAccSet", "ScBeamSet", "ScTextSet", "ScSpacingSet", "ScFontDescSaver", "ScFontDesc",
        "ScNamedFontDesc", "ScPrinterSaver", "USavePrinterSettings",
        // What its members store, and the project's own event colours ('EvCo').
        "FNodeID", "FMemoryStream", "CmLinkedList", "UColorSet"};
    static const ModelClasses* classes = new ModelClasses(own);
    return *classes;
}

} // namespace lumetra
