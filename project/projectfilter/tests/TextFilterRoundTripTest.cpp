// Real multi-part data through the text project filter: a project with audio events that
// fade and cross-fade, a MIDI part, tempo and signature changes, a marker and a folder is
// exported and imported again, and the two projects' dumps are equal but for what the text
// description does not carry: folder tracks with what they hold, track widths, the MIDI
// events other than notes and controllers, automation, and the project's own name.
#include "project/projectfilter/tests/FilterTestSupport.h"

#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/FComponentManager.h"
#include "model/MFolderTrack.h"
#include "model/MGroupEvent.h"
#include "model/MProject.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "project/projectfilter/PProjectFilterHandler.h"

#include <sstream>

extern "C" lumetra::FPluginFactoryInterface* GetPluginFactory();

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// The text filter's class, made in this process as the component manager makes a module's.
CmObject* makeTextFilter(CmObject*)
{
    FPluginFactoryInterface* factory = GetPluginFactory();
    FClassInfo info{};
    if (factory->getClassInfo(0, &info) != 0)
        return nullptr;
    void* instance = nullptr;
    if (factory->createInstance(info.cid, CmUnknownInterface::iidBytes, &instance) != 0)
        return nullptr;
    return static_cast<CmUnknown*>(new CmDelegatingUnknown(static_cast<CmUnknownInterface*>(instance), nullptr));
}

// One line per track, event and change, depth first.
void dumpEvents(PFilterEventInterface* cursor, const std::string& indent, std::ostringstream& out)
{
    void* event = nullptr;
    std::vector<void*> audio;
    while (cursor->next(&event) == 0) {
        auto* e = static_cast<MEvent*>(static_cast<CmObject*>(event));
        PFilterTime start{0, 0, kFilterSeconds}, length{0, 0, kFilterSeconds};
        cursor->getStart(event, &start);
        cursor->getLength(event, &length);
        out << indent << e->getClassName() << " at " << start.value << " for " << length.value << " muted "
            << e->isMuted();
        if (auto* note = dynamic_cast<MMidiEvent*>(e))
            out << " data " << int(note->getChannel()) << "/" << int(note->getData1()) << "/" << int(note->getData2());
        if (auto* a = dynamic_cast<MAudioEvent*>(e)) {
            audio.push_back(event);
            out << " volume " << a->getVolume() << " fades " << a->getFadeInLength() << "/" << a->getFadeOutLength()
                << " clip " << (a->getClip() ? a->getClip()->getName().text() : "-");
            void* partner = nullptr;
            cursor->getCrossFadePartner(event, &partner);
            if (auto* other = static_cast<MEvent*>(static_cast<CmObject*>(partner)))
                out << " crossfade to the one at " << other->getStart();
        }
        out << " name \"" << e->getName() << "\"\n";
        PFilterEventInterface* inner = nullptr;
        if (e->isPartEvent() && cursor->openEvent(event, kFilterRead, &inner) == 0) {
            dumpEvents(inner, indent + "  ", out);
            inner->release();
        }
    }
}

std::string dump(PFilterProject& project)
{
    std::ostringstream out;
    double position = 0.0;
    float bpm = 0.0f;
    for (int32_t i = 0; project.getTempo(i, 480, &position, &bpm) == 0; ++i)
        out << "tempo " << position << " " << bpm << "\n";
    int32_t numerator = 0, denominator = 0;
    for (int32_t i = 0; project.getSignature(i, 480, &position, &numerator, &denominator) == 0; ++i)
        out << "signature " << position << " " << numerator << "/" << denominator << "\n";
    int32_t count = 0;
    project.getTrackCount(9, &count);
    for (int32_t i = 0; i < count; ++i) {
        void* track = nullptr;
        project.getTrack(i, 9, &track);
        auto* t = static_cast<MTrackEvent*>(static_cast<CmObject*>(track));
        if (t->isA("MFolderTrack"))
            continue; // not carried
        out << t->getClassName() << " \"" << t->getName() << "\"\n";
        PFilterEventInterface* cursor = nullptr;
        if (project.openTrackEvents(track, kFilterRead, &cursor) == 0) {
            dumpEvents(cursor, "  ", out);
            cursor->release();
        }
    }
    return out.str();
}

class TextFilterRoundTrip : public FilterFixture {
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        FComponentManager::registerComponent(kProjectFilterCategory, "Text Project", FComponent::kAnyNumber,
                                             &makeTextFilter);
        handler.discover(GetPluginFactory(), [] {
            FClassInfo info{};
            GetPluginFactory()->getClassInfo(0, &info);
            return info;
        }());
    }
    void TearDown() override
    {
        if (MRoot* active = MProject::instance().getActiveRoot())
            if (auto* made = dynamic_cast<PArrangement*>(active->getOwner()); made && made != document)
                keep(made);
        FilterFixture::TearDown();
    }
    PProjectFilterHandler handler;
};

TEST_F(TextFilterRoundTrip, AProjectOfManyPartsComesBackAsItWent)
{
    ASSERT_EQ(handler.getImportNames(), std::vector<std::string>{"Text Project"});
    ASSERT_EQ(handler.getExportNames(), std::vector<std::string>{"Text Project"});
    // The project: tempo and signature changes, two takes that fade and cross-fade, a part
    // of notes and a controller, a marker, and a folder with a track of its own.
    ASSERT_EQ(project->setTempo(1920.0, 480, 140.0), 0);
    ASSERT_EQ(project->setSignature(3840.0, 480, 3, 4), 0);
    writeWave(folder / "Take 1.wav", 88200);
    writeWave(folder / "Take 2.wav", 88200);
    void* take1 = nullptr;
    void* take2 = nullptr;
    ASSERT_EQ(project->createMedia(kFilterAudioMedia, (folder / "Take 1.wav").c_str(), &take1), 0);
    ASSERT_EQ(project->createMedia(kFilterAudioMedia, (folder / "Take 2.wav").c_str(), &take2), 0);
    MTrackEvent* audio = addTrack(kFilterAudioTrack);
    ASSERT_EQ(project->setTrackName(handle(audio), "Takes"), 0);
    PFilterEventInterface* cursor = writeCursor(audio);
    const double x[] = {0.0, 1.0}, y[] = {0.0, 1.0};
    void* events[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(cursor->createEvent(kFilterAudioEvent, &events[i]), 0);
        ASSERT_EQ(cursor->setClip(events[i], i == 0 ? take1 : take2), 0);
        const PFilterTime start = seconds(1.0 + 1.5 * i), length = seconds(2.0), fade = seconds(0.25 + 0.25 * i);
        cursor->setStart(events[i], &start);
        cursor->setLength(events[i], &length);
        cursor->setVolume(events[i], 0.5f + 0.25f * float(i));
        ASSERT_EQ(cursor->setFadeInLength(events[i], &fade), 0);
        ASSERT_EQ(cursor->setFadeInCurve(events[i], 0, 2, x, y), 0);
        ASSERT_EQ(cursor->setFadeOutLength(events[i], &fade), 0);
        ASSERT_EQ(cursor->insertEvent(events[i]), 0);
    }
    ASSERT_EQ(cursor->createCrossFade(events[0], events[1]), 0);
    cursor->release();
    MTrackEvent* midi = addTrack(kFilterMidiTrack);
    ASSERT_EQ(project->setTrackName(handle(midi), "Keys"), 0);
    cursor = writeCursor(midi);
    void* part = nullptr;
    ASSERT_EQ(cursor->createEvent(kFilterMidiPart, &part), 0);
    const PFilterTime partStart = ticks(1920.0), partLength = ticks(3840.0);
    cursor->setStart(part, &partStart);
    cursor->setLength(part, &partLength);
    cursor->setName(part, "Chords");
    ASSERT_EQ(cursor->insertEvent(part), 0);
    PFilterEventInterface* inner = nullptr;
    ASSERT_EQ(cursor->openEvent(part, kFilterWrite, &inner), 0);
    for (int32_t i = 0; i < 3; ++i) {
        void* note = nullptr;
        ASSERT_EQ(inner->createEvent(kFilterNote, &note), 0);
        const PFilterTime at = ticks(1920.0 + 480.0 * i), held = ticks(240.0);
        inner->setStart(note, &at);
        inner->setLength(note, &held);
        inner->setMidiChannel(note, 1);
        inner->setMidiData1(note, int16_t(60 + 4 * i));
        inner->setMidiData2(note, 100);
        ASSERT_EQ(inner->insertEvent(note), 0);
    }
    void* controller = nullptr;
    ASSERT_EQ(inner->createEvent(kFilterController, &controller), 0);
    inner->setMidiData1(controller, 7);
    inner->setMidiData2(controller, 90);
    const PFilterTime at = ticks(1920.0);
    inner->setStart(controller, &at);
    ASSERT_EQ(inner->insertEvent(controller), 0);
    inner->release();
    cursor->release();
    void* markers = nullptr;
    ASSERT_EQ(project->createTrack(kFilterMarkerTrack, &markers), 0);
    ASSERT_EQ(project->insertTrack(markers), 0);
    ASSERT_EQ(project->openTrackEvents(markers, kFilterWrite, &cursor), 0);
    void* marker = nullptr;
    ASSERT_EQ(cursor->createEvent(kFilterRangeMarker, &marker), 0);
    const PFilterTime verse = ticks(3840.0);
    cursor->setStart(marker, &verse);
    // A range marker: its length makes the round trip too.
    const PFilterTime verseLength = ticks(2560.0);
    cursor->setLength(marker, &verseLength);
    cursor->setName(marker, "Verse");
    ASSERT_EQ(cursor->insertEvent(marker), 0);
    cursor->release();
    auto* folderTrack = new MFolderTrack(root(), "Group");
    root()->getNode()->addEvent(folderTrack);
    const std::string before = dump(*project);

    const fs::path description = folder / "Song.ltp";
    files.choose({description.string()});
    ASSERT_TRUE(handler.exportProject("Text Project", document));
    fs::create_directories(folder / "Again");
    files.choose({(folder / "Again").string()});
    const FNPath path(description.c_str(), kPathFile);
    ASSERT_TRUE(handler.importFile("Text Project", &path));
    auto* imported = dynamic_cast<PArrangement*>(MProject::instance().getActiveRoot()->getOwner());
    ASSERT_NE(imported, nullptr);
    ASSERT_NE(imported, document);
    PFilterProject again(imported);
    EXPECT_EQ(dump(again), before);
    EXPECT_NE(before.find("crossfade to the one at"), std::string::npos) << before;
    EXPECT_NE(before.find("MRangeMarkerEvent"), std::string::npos) << before;
    EXPECT_EQ(before.find("for 0 muted 0 name \"Verse\""), std::string::npos) << "the marker has its range: " << before;
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
    EXPECT_TRUE(messages().empty());
}

}} // namespace
} // namespace lumetra::test
