// Project load and save shape: 100k small objects, each referring back to an earlier one,
// written and read through the binary archive over a memory stream.
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FShared.h"
#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace lumetra;

namespace {

// Builds a list of small linked objects, writes it through a binary archive into memory and reads
// it back as new objects. The list and the items hold counted references, which their destructors
// release, so dropping the list frees the whole graph. An object's read must take its fields in
// the order its write put them. The classes have to be registered before the benchmarks run,
// because the reader asks for them by name.
class BenchItem : public FShared {
    LUMETRA_DECLARE_CLASS(BenchItem, FShared)
public:
    ~BenchItem() override
    {
        if (earlier)
            earlier->release();
    }
    bool write(FArchive& archive) override
    {
        return archive.getStream()->writeInt32(value) && archive.getStream()->writeDouble(weight) &&
               archive.writeSharedObject(earlier);
    }
    bool read(FArchive& archive) override
    {
        if (!archive.getStream()->readInt32(value) || !archive.getStream()->readDouble(weight))
            return false;
        // Null is a valid result here, as the first item refers to nothing, so the archive's error
        // code decides whether the read succeeded.
        earlier = archive.readSharedObject("BenchItem");
        return archive.getError() == 0;
    }
    int32_t value = 0;
    double weight = 0;
    CmObject* earlier = nullptr;
};

class BenchList : public FShared {
    LUMETRA_DECLARE_CLASS(BenchList, FShared)
public:
    ~BenchList() override
    {
        for (CmObject* item : items)
            item->release();
    }
    bool write(FArchive& archive) override
    {
        if (!archive.getStream()->writeInt32(int32_t(items.size())))
            return false;
        for (CmObject* item : items)
            archive.writeSharedObject(item);
        return true;
    }
    bool read(FArchive& archive) override
    {
        int32_t count;
        // A negative count is refused before the cast to size_t would turn it into a huge
        // reservation.
        if (!archive.getStream()->readInt32(count) || count < 0)
            return false;
        items.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            CmObject* item = archive.readSharedObject("BenchItem");
            // Unlike an item's own reference, an entry of the list may not be null. The items read
            // so far stay in the list, whose destructor releases them.
            if (!item)
                return false;
            items.push_back(item);
        }
        return true;
    }
    std::vector<CmObject*> items;
};

constexpr int kItems = 100'000;

BenchList* makeList()
{
    auto* list = new BenchList;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new BenchItem;
        item->value = i;
        item->weight = i * 0.5;
        if (i > 0) {
            // Item 5 refers to item 2 and item 1 to item 0, so the target is already in the list
            // and is written first. Halving also keeps the chains short: from item 99,999 it takes
            // 17 steps to reach item 0, which bounds how deep a release can cascade.
            item->earlier = list->items[size_t(i / 2)];
            // The list keeps the reference that came with the new object, so the referring item
            // needs one of its own.
            item->earlier->retain();
        }
        list->items.push_back(item);
    }
    return list;
}

// The stream's block is reserved up front, so that the figures are the archive's and not
// those of a memory stream growing in 4096-byte steps (a project is written through a
// buffered file stream).
constexpr int64_t kArchiveBytes = 2'500'000;

void writeList(BenchList* list, FMemoryStream& s)
{
    // This comes to 25 bytes per item, 12 of them its int32 and double.
    s.reserve(kArchiveBytes);
    FBinaryArchive out(&s, true);
    out.writeObject(list, true);
}

void readList(FMemoryStream& s)
{
    // Writing leaves the position at the end, and the read benchmark goes over the same stream
    // again and again.
    s.rewind();
    FBinaryArchive in(&s, false);
    CmObject* back = in.readObject("BenchList", true);
    benchmark::DoNotOptimize(back);
    // Frees the objects just read, so their destruction is part of the measured time.
    if (back)
        back->release();
}

void BM_WriteAndRead100kObjects(benchmark::State& state)
{
    BenchList* list = makeList();
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new stream per iteration, so the reservation is timed along with the writing.
        FMemoryStream s;
        writeList(list, s);
        bytes = s.getSize();
        readList(s);
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * kItems);
    list->release();
}

// The two halves on their own.
void BM_Write100kObjects(benchmark::State& state)
{
    BenchList* list = makeList();
    for (auto _ : state) {
        FMemoryStream s;
        writeList(list, s);
        benchmark::DoNotOptimize(s.getBuffer());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    list->release();
}

void BM_Read100kObjects(benchmark::State& state)
{
    BenchList* list = makeList();
    FMemoryStream s;
    writeList(list, s);
    // The stream holds all that the reads need, so the source list can go before the timing.
    list->release();
    for (auto _ : state)
        readList(s);
    state.SetItemsProcessed(state.iterations() * kItems);
}

} // namespace

BENCHMARK(BM_WriteAndRead100kObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write100kObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read100kObjects)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    registerPersistence();
    // The second argument is the function that makes an empty instance, which read then fills.
    registerClass<BenchItem>(FShared::classRecord(), &createDefaultInstance<BenchItem>);
    registerClass<BenchList>(FShared::classRecord(), &createDefaultInstance<BenchList>);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
