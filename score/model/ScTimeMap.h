#pragma once
// The score's bar map: a chain of ScTime elements, one per signature region (or one per bar
// when multi-bar rests are merged), that answers for any tick its bar.

#include "score/model/El.h"

namespace lumetra {

class Score;
class TSignatureMap;

class ScTime : public El {
    LUMETRA_DECLARE_CLASS(ScTime, El)
public:
    enum : uint32_t {
        kChangeBar = 0x00040000,
        kNoSignatureAtStart = 0x00080000,
        kMultiRestStart = 0x00100000,
        kOccupied = 0x00200000,
    };

    ScTime() = default;
    ScTime(int32_t start, int32_t regionEnd, int16_t numerator, int16_t denominator, int16_t barNumber,
           const int16_t sigValues[4]);
    ScTime(const ScTime& other) = default;
    CmObject* clone() const override { return new ScTime(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElScTime; }

    int32_t regionEnd = 0;
    int32_t barLength = 0;
    int16_t numerator = 0;
    int16_t denominator = 0;
    int16_t sigValues[4] = {0, 0, 0, 0};
    int16_t barNumber = 0;
    int16_t multiRestCount = 0;
};

// What getBarInfo answers of a bar.
struct ScBarInfo {
    int32_t start = 0;
    int16_t number = 0;
    int16_t numerator = 4;
    int16_t denominator = 4;
    int16_t multiRestCount = 0;
    int32_t length = kScoreTicksPerWhole;
};

// The source of the map: the project's signatures and the score's range and settings.
struct ScTimeMapSource {
    TSignatureMap* signatures = nullptr;
    int32_t startTick = 0;
    int32_t endTick = 0;
    // Above 0: runs of more empty bars than this become multi-bar rests (page mode only).
    int16_t multiRestThreshold = 0;
    bool pageMode = false;
    // Whether the project has a signature event at or before the start.
    bool signatureAtStart = true;
};

class ScTimeMap {
public:
    ScTimeMap() = default;
    ScTimeMap(const ScTimeMap&) = delete;
    ScTimeMap& operator=(const ScTimeMap&) = delete;
    ~ScTimeMap() { clear(); }

    void init(Score* owner);
    // Builds the chain from the source; the old chain is deleted first. A source without
    // signatures (or a range that holds no bar) gives one default 4/4 bar, so lookups always
    // have a bar to answer.
    bool rebuild(const ScTimeMapSource& source);
    void clear();
    // Marks the bars that a note from `start` to `end` lies in as occupied (before merge).
    void markOccupied(int32_t start, int32_t end);
    // Merges runs of unoccupied bars longer than the threshold into multi-bar rests.
    void mergeMultiRests(int16_t threshold);

    ScTime* findBar(int32_t tick);
    ScTime* first() const;
    int32_t getRegionEnd(int32_t tick) { return findBar(tick)->regionEnd; }
    int32_t getBarStart(int32_t tick, int32_t* length = nullptr);
    int32_t getBarEnd(int32_t tick, int16_t* flag = nullptr);
    int32_t getBarLength(int32_t tick) { return findBar(tick)->barLength; }
    int16_t getBarNumber(int32_t tick, int16_t* multiRest = nullptr);
    ScTime* getBarInfo(ScBarInfo& out, int32_t tick, int16_t* multiRest = nullptr);
    int32_t snapToGrid(int32_t tick, int32_t grid);
    bool isInMultiRest(const El& element);
    int32_t count() const;

    uint32_t multiRests = 0;
    ScTime* cursor = nullptr;
    Score* score = nullptr;
};

} // namespace lumetra
