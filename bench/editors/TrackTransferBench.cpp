// Repeat of a transfer in the project window's track view list.
// - Repeat: a range transfer of 8 tracks holding 200 events (25 each) repeated 100 times
//   through the list's repeat (100 placements collected into one macro, performed as one
//   "Repeat"). Its peer makes the same 20,000 copies and collects their inserts straight
//   into one transaction over the same rows, then commits it. Each pass is undone outside
//   the timing.
#include "bench/editors/BenchEvents.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "foundation/containers/CmArray.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;
using bench::BenchEvent;

// 8 tracks of 25 events make 200, and 100 repeats make the 20,000 copies of one pass.
constexpr int32_t kTracks = 8;
constexpr int32_t kEventsPerTrack = 25;
constexpr int32_t kRepeats = 100;
constexpr double kLength = 60.0; // the range: 25 events 2 s apart fit in it

void registerOnce()
{
    static const bool done = (registerTrackList(), true);
    (void)done;
}

class TakingOperations : public MEventOperations {
public:
    bool accepts(CmObject* object) override { return object != nullptr; }
};

class BenchTrack : public MTrackEvent {
public:
    explicit BenchTrack(MDataNode* content) : MTrackEvent(content, nullptr) {}
    // The same static object serves the tracks of this program, which lets the peer below take it
    // from the first track for its other rows as well.
    MEventOperations* getOperations() const override
    {
        static TakingOperations operations;
        return &operations;
    }
};

// Builds the model, the list view and one ready transfer of the whole range. The matrix is made
// once here, so neither benchmark times the copying that fills it.
struct Project {
    Project()
    {
        registerOnce();
        root = new MRoot(nullptr, "Bench");
        root->setLength(100000.0);
        list = static_cast<PTrackList*>(root->getTrackListModel());
        for (int32_t t = 0; t < kTracks; ++t) {
            auto* content = new MListNode("Content");
            auto* track = new BenchTrack(content);
            content->release();
            root->getNode()->addEvent(track);
            tracks.push_back(track);
            // Starts run from 1.0 to 49.0, so the last event ends at 50.0, inside the range of 0
            // to 60.
            for (int32_t e = 0; e < kEventsPerTrack; ++e)
                content->addEvent(new BenchEvent(1.0 + e * 2.0, 1.0));
        }
        // The flag stays up just for the list's manual update, which must come before the view
        // asks the list for its rows.
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
        context = new MEditContext(root, root->getNode());
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 100000.0));
        view = new PTrackViewList(list, context);
        view->setTimeScale(scale);
        view->setObserved(list->getScale());
        view->update(list, 1);
        // The range can be set only when the view has its rows, and the transfer is taken from the
        // finished range. Track indices are inclusive, hence kTracks - 1.
        auto* range = new PRangeSelection(view, list->getScale());
        view->setSelection(range);
        range->setRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, kLength));
        range->setTracks(0, kTracks - 1);
        matrix = view->createRangeTransfer(range, false);
    }
    ~Project()
    {
        // The transfer may be null if the view could not make one, so it is tested here and in
        // both benchmarks. It goes first, ahead of the view and root it was taken from.
        if (matrix)
            matrix->release();
        view->setSelection(nullptr);
        view->release();
        scale->release();
        context->release();
        root->release();
        MProject::resetForTesting();
    }
    // Counts what the track contents hold now, originals included, so it sees the result of a
    // commit as well as that of an undo.
    int32_t countEvents() const
    {
        int32_t count = 0;
        for (MTrackEvent* track : tracks)
            count += track->getNode()->getEventCount();
        return count;
    }
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PTrackViewList* view = nullptr;
    MTransferMatrix* matrix = nullptr;
    std::vector<MTrackEvent*> tracks;
};

// The originals count as one more set: 8 * 25 * 101 = 20,200 events after a pass.
constexpr int32_t kAfter = kTracks * kEventsPerTrack * (kRepeats + 1);

void BM_ListRepeats200Events100Times(benchmark::State& state)
{
    Project project;
    // Checked before the loop: a transfer with fewer tracks would do less work and give a figure
    // that cannot be compared with the peer's.
    if (!project.matrix || project.matrix->countTracks() != kTracks) {
        state.SkipWithError("no transfer of every track");
        return;
    }
    for (auto _ : state) {
        if (!project.view->repeatTransfer(project.matrix, kRepeats, false))
            state.SkipWithError("the repeat placed nothing");
        state.PauseTiming();
        if (project.countEvents() != kAfter)
            state.SkipWithError("the repeat missed copies");
        // Brings the count back to 200. Without it a second pass would end at 40,200 and fail the
        // check against kAfter.
        project.root->getActionProcessor()->undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTracks * kEventsPerTrack * kRepeats);
}
BENCHMARK(BM_ListRepeats200Events100Times)->Unit(benchmark::kMillisecond);

void BM_RepeatPeerInsertsStraightIntoATransaction(benchmark::State& state)
{
    Project project;
    if (!project.matrix) {
        state.SkipWithError("no transfer");
        return;
    }
    // The row contexts are looked up once, outside the timing. They are borrowed pointers that
    // stay usable as long as the view keeps its rows; the passes add and remove events, not
    // tracks.
    std::vector<MEditContext*> rows;
    for (int32_t t = 0; t < kTracks; ++t)
        rows.push_back(project.view->getTrackView(t)->currentContext());
    MEventOperations& operations = *project.tracks[0]->getOperations();
    for (auto _ : state) {
        MEditTransaction transaction(project.root);
        // Counting starts at 1 because placement 0 would lie on top of the originals.
        for (int32_t k = 1; k <= kRepeats; ++k) {
            int32_t row = 0;
            // The row index advances together with the link, so the transfer's tracks are taken to
            // be in row order, one for each entry of "rows".
            for (CmILink* link = project.matrix->getTracks().getFirst(); link; link = link->getNext(), ++row) {
                auto* entry = static_cast<MTransferTrack*>(link);
                MEditContext* context = rows[size_t(row)];
                CmArray copies(entry->countEvents(), 16);
                operations.copyEvents(project.root, entry->getEvents(), copies, 0);
                // The start of repeat k in the row's local time. With an origin of 0 and a row
                // without an offset of its own, k = 2 gives 120, and a copy starting at 1.0 within
                // the transfer lands at 121.0.
                const double at = context->globalToLocal(project.matrix->getOrigin() + k * kLength);
                for (int32_t i = 0; i < copies.getCount(); ++i) {
                    auto* copy = static_cast<MEvent*>(copies.at(i));
                    copy->setStart(copy->getStart() + at);
                    transaction.insertEvent(copy, *context, false);
                }
                // By now the copies have been passed to the transaction. The array is emptied so
                // that its destructor finds nothing left in it.
                copies.removeAll();
            }
        }
        // The 20,000 inserts become one edit, so one undo() takes them back.
        transaction.commit("Repeat");
        state.PauseTiming();
        if (project.countEvents() != kAfter)
            state.SkipWithError("the peer missed copies");
        project.root->getActionProcessor()->undo();
        // The transaction leaves scope after this line, so its destruction counts towards the
        // peer's time.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTracks * kEventsPerTrack * kRepeats);
}
BENCHMARK(BM_RepeatPeerInsertsStraightIntoATransaction)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
