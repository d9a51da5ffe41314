// The track sheet's rows: pieces placed by their start and end times (back to back, at one
// printed time, on several tracks, sounding on across other rows, before zero), short ends
// hidden and brought back, the rows built from a project's audio tracks (a folder's in its
// place, a covered event cut and resumed), what marks the sheet dirty and the feedback of a
// long rebuild.
#include "project/window/PTrackSheet.h"

#include "model/MFolderTrack.h"
#include "platform/dialogs/Progress.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/values/TTimeValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// The sheet as lines "time: cell cell ...", a cell "-" when empty, else its state's mark
// (S start, | sounding, E end, H start with its end hidden) and the event's name.
std::vector<std::string> dump(const PTrackSheet& sheet, const std::map<const MEvent*, char>& names)
{
    std::vector<std::string> lines;
    for (int32_t r = 0; r < sheet.getRowCount(); ++r) {
        PTrackSheetRow* row = sheet.getRow(r);
        char time[32];
        std::snprintf(time, sizeof time, "%g:", row->getTime());
        std::string line = time;
        for (int32_t c = 0; c < sheet.getColumnCount(); ++c) {
            const TrackSheetCell& cell = row->getCell(c);
            line += ' ';
            if (!cell.event) {
                line += '-';
                continue;
            }
            line += "S|EH"[cell.state];
            const auto named = names.find(cell.event);
            line += named != names.end() ? named->second : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// Pieces placed straight into a sheet of two columns, their texts fixed-width seconds to
// the millisecond, so that two times within a millisecond print alike.
class TrackSheetRows : public ::testing::Test {
protected:
    TrackSheetRows() { sheet.setColumnCount(2); }
    ~TrackSheetRows() override
    {
        for (MEvent* event : events)
            event->release();
    }
    static CmStr text(double seconds)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%09.3f", seconds);
        return CmStr(buffer);
    }
    void place(char name, int32_t column, double start, double end)
    {
        auto* event = new MAudioEvent(nullptr);
        events.push_back(event);
        names[event] = name;
        sheet.insert(event, end - start, start, text(start), end, text(end), column);
    }
    Lines rows() const { return dump(sheet, names); }

    PTrackSheet sheet;
    std::vector<MEvent*> events;
    std::map<const MEvent*, char> names;
};

TEST_F(TrackSheetRows, PiecesArePlacedByTheirStartAndEndRows)
{
    struct Piece {
        char name;
        int32_t column;
        double start, end;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        Lines rows;
    };
    const Case cases[] = {
        {"back to back on one track: the end row before the next start row",
         {{'A', 0, 1, 2}, {'B', 0, 2, 3}},
         {"1: SA -", "2: EA -", "2: SB -", "3: EB -"}},
        {"start and end printing alike: two rows of that text, the start first",
         {{'A', 0, 1.0001, 1.0004}},
         {"1.0001: SA -", "1.0004: EA -"}},
        {"one start on two tracks shares its row; the longer piece sounds on through the other's end",
         {{'A', 0, 1, 3}, {'B', 1, 1, 2}},
         {"1: SA SB", "2: |A EB", "3: EA -"}},
        {"a piece placed around another track's piece sounds on through its rows",
         {{'B', 1, 2, 3}, {'A', 0, 1, 5}},
         {"1: SA -", "2: |A SB", "3: |A EB", "5: EA -"}},
        {"a piece starting at a printed time whose rows the column already fills goes after them all",
         {{'A', 0, 1, 1.0002}, {'B', 1, 0, 4}, {'C', 0, 1.0003, 2}},
         {"0: - SB", "1: SA |B", "1.0002: EA |B", "1.0003: SC |B", "2: EC |B", "4: - EB"}},
        {"times before zero keep time order, though their texts sort the other way",
         {{'A', 0, -2, -1}, {'B', 1, -3, -2.5}},
         {"-3: - SB", "-2.5: - EB", "-2: SA -", "-1: EA -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheet.clearRows();
        for (const Piece& p : c.pieces)
            place(p.name, p.column, p.start, p.end);
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(TrackSheetRows, APieceOfNoEventLeavesTheRowsAsTheyWere)
{
    place('A', 0, 1, 3);
    const Lines before = rows();
    sheet.insert(nullptr, 1, 2, text(2), 3, text(3), 0);
    sheet.insert(nullptr, 4, 0, text(0), 4, text(4), 1);
    EXPECT_EQ(rows(), before);
    place('B', 1, 2, 4);
    EXPECT_EQ(rows(), (Lines{"1: SA -", "2: |A SB", "3: EA |B", "4: - EB"}));
}

TEST_F(TrackSheetRows, AShortPiecesEndRowGoesUnlessSomethingElseStartsOrEndsThere)
{
    struct Case {
        const char* what;
        double minTime;
        double bStart;
        Lines rows;
    };
    // A lasts 0.5 s from 0; B from bStart to 3.
    const Case cases[] = {
        {"only B sounds at A's end: the row goes", 1.0, 0, {"0: HA SB", "3: - EB"}},
        {"B starts at A's end: the row stays, A's end emptied", 1.0, 0.5, {"0: HA -", "0.5: - SB", "3: - EB"}},
        {"A as long as the shortest shown length: its end is shown", 0.5, 0, {"0: SA SB", "0.5: EA |B", "3: - EB"}},
        {"just above it: hidden", 0.5001, 0, {"0: HA SB", "3: - EB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheet.clearRows();
        sheet.setColumnCount(2);
        place('A', 0, 0, 0.5);
        place('B', 1, c.bStart, 3);
        // No root: switching the option on only hides, on the rows as they are.
        ASSERT_TRUE(sheet.setShortEventOption(true, c.minTime));
        EXPECT_EQ(rows(), c.rows);
        sheet.setShortEventOption(false, 0.0);
    }
}

// A project: an audio track, a folder holding a second one, and a rebuild of the sheet.
class TrackSheetProject : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        root->setSampleRate(float(kRate));
        clip = makeClip("Take", kRate, 441000);
        first = new MAudioTrackEvent(root, PortReference(), "Drums");
        ASSERT_TRUE(root->getNode()->addEvent(first));
        folder = new MFolderTrack(root, "Folder");
        ASSERT_TRUE(root->getNode()->addEvent(folder));
        second = new MAudioTrackEvent(root, PortReference(), "Bass");
        ASSERT_TRUE(folder->getNode()->addEvent(second));
    }
    void TearDown() override
    {
        clip->release();
        AudioFixture::TearDown();
    }
    MAudioEvent* add(MAudioTrackEvent* track, char name, double start, double seconds)
    {
        MAudioEvent* event = makeEvent(clip, start, 0.0, seconds * kRate);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        names[event] = name;
        return event;
    }

    PAudioClip* clip = nullptr;
    MAudioTrackEvent* first = nullptr;
    MFolderTrack* folder = nullptr;
    MAudioTrackEvent* second = nullptr;
    std::map<const MEvent*, char> names;
};

TEST_F(TrackSheetProject, TheRowsShowWhatEachAudioTrackPlaysAFoldersTrackInItsPlace)
{
    // On Drums, B covers the middle of A: A is cut where B starts and resumes where B ends.
    add(first, 'A', 0.0, 2.0);
    add(first, 'B', 0.5, 0.5);
    add(second, 'C', 1.5, 1.0);
    PTrackSheet sheet(root, nullptr, nullptr);
    EXPECT_EQ(sheet.getFlags(), PTrackSheet::kDirty);
    sheet.rebuild();
    EXPECT_EQ(sheet.getFlags(), PTrackSheet::kDirty) << "the caller clears it";
    EXPECT_EQ(sheet.getColumnCount(), 2);
    EXPECT_EQ(dump(sheet, names),
              (Lines{"0: SA -", "0.5: EA -", "0.5: SB -", "1: EB -", "1: SA -", "1.5: |A SC", "2: EA |C",
                     "2.5: - EC"}));
    // Every row has a cell per column; a cell read beyond them grows the row.
    PTrackSheetRow* row = sheet.getRow(0);
    EXPECT_EQ(row->getCellCount(), 2);
    EXPECT_EQ(row->getCell(4).event, nullptr);
    EXPECT_EQ(row->getCellCount(), 5);
    EXPECT_EQ(&row->getCell(-1), &row->getCell(0));

    // Hiding ends under 1.0 s: the first piece of A and B are 0.5 s long. A's end row stays
    // for B's start; B's end row goes, A's resumed piece of 1.0 s starting in a row of its own.
    ASSERT_TRUE(sheet.setShortEventOption(true, 1.0));
    EXPECT_EQ(dump(sheet, names), (Lines{"0: HA -", "0.5: HB -", "1: SA -", "1.5: |A SC", "2: EA |C", "2.5: - EC"}));
    // The same threshold again changes nothing; another one rebuilds; off brings the ends back.
    EXPECT_FALSE(sheet.setShortEventOption(true, 1.0));
    ASSERT_TRUE(sheet.setShortEventOption(true, 0.4));
    EXPECT_EQ(sheet.getRowCount(), 8);
    ASSERT_TRUE(sheet.setShortEventOption(false, 0.0));
    EXPECT_EQ(sheet.getRowCount(), 8);
    EXPECT_EQ(sheet.getMinTime(), 0.4);
    // While off, a threshold is not kept.
    EXPECT_FALSE(sheet.setShortEventOption(false, 5.0));
    EXPECT_EQ(sheet.getMinTime(), 0.4);
}

TEST_F(TrackSheetProject, ProjectChangesMarkItDirtyExceptWhileRecordingAndSoDoesANewDomain)
{
    struct Owner : CmObject {
        int heard = 0;
        void update(CmObject*, int32_t hint) override { heard += hint == 1 ? 1 : 100; }
    } owner;
    TTimeValue display(gSecondsDomain, true);
    PTrackSheet sheet(root, &display, &owner);
    sheet.clearDirty();
    root->setRecording(true);
    sheet.update(root, 0);
    EXPECT_EQ(sheet.getFlags() & PTrackSheet::kDirty, 0);
    EXPECT_EQ(owner.heard, 0);
    root->setRecording(false);
    sheet.update(root, 0);
    EXPECT_NE(sheet.getFlags() & PTrackSheet::kDirty, 0);
    EXPECT_EQ(owner.heard, 1);

    sheet.clearDirty();
    sheet.update(&display, 0);
    EXPECT_EQ(owner.heard, 1) << "the same domain";
    display.setDomain(TTimeDomain(kDomainSamples, 48000.0));
    sheet.update(&display, 0);
    EXPECT_EQ(owner.heard, 2);
    EXPECT_TRUE(sheet.getDomain().isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));
    // Another rate of the same domain is a change too.
    display.setDomain(TTimeDomain(kDomainSamples, 44100.0));
    sheet.update(&display, 0);
    EXPECT_EQ(owner.heard, 3);
}

TEST_F(TrackSheetProject, AboveFiveHundredEventsARebuildShowsItsProgress)
{
    dialogs::ScriptedProgress progress;
    dialogs::setProgressBackend(&progress);
    for (int i = 0; i < 500; ++i)
        add(i % 2 ? first : second, 'x', i * 0.5, 0.25);
    PTrackSheet sheet(root, nullptr, nullptr);
    sheet.rebuild();
    EXPECT_TRUE(progress.records().empty()) << "500 events";
    add(first, 'y', 400.0, 1.0);
    sheet.rebuild();
    ASSERT_EQ(progress.records().size(), 1u) << "501 events";
    const dialogs::ProgressRecord& shown = progress.records()[0];
    EXPECT_EQ(shown.request.title, "Track Sheet");
    EXPECT_FALSE(shown.request.abortable);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Constructing Track Sheet"}));
    ASSERT_FALSE(shown.fractions.empty());
    EXPECT_DOUBLE_EQ(shown.fractions.back(), 1.0);
    EXPECT_TRUE(shown.ended);
    EXPECT_EQ(sheet.getRowCount(), 1002);
    dialogs::setProgressBackend(nullptr);
}

}} // namespace
} // namespace lumetra::test
