/*
 * Checks the behaviour that score elements share: kind tests and visitor dispatch against the kind
 * table, sorting within a staff, cloning, snapping to a quantum, hit testing and creation by class
 * name. Most tests build a Probe of a chosen kind, link it into a staff where position matters,
 * and read back its public fields. Stack elements stay unlinked, while those put into a staff are
 * made with new. The kind table drives the broadest test, so a new kind has to agree with its row
 * there.
 */
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "score/elements/Chord.h"
#include "score/elements/SysName.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// Records which visit operation an element's accept reached.
class NamingVisitor : public ElVisitor {
public:
    bool visitChord(El*) override { return seen("visitChord"); }
    bool visitGraceChord(El*) override { return seen("visitGraceChord"); }
    bool visitGraphicNoteChord(El*) override { return seen("visitGraphicNoteChord"); }
    bool visitVoice(El*) override { return seen("visitVoice"); }
    bool visitVoiceEnd(El*) override { return seen("visitVoiceEnd"); }
    bool visitMarkerEvent(El*) override { return seen("visitMarkerEvent"); }
    bool visitScTime(El*) override { return seen("visitScTime"); }
    // Each call overwrites the name, so it holds the last operation reached and stays empty when
    // none was, which the placeholder test relies on.
    bool seen(const char* name)
    {
        last = name;
        return true;
    }
    std::string last;
};

TEST(ScoreElement, EveryKindAnswersItselfAndItsBases)
{
    int32_t count = 0;
    const ElKindRow* rows = elKindTable(count);
    // The count is pinned: adding or dropping a kind in the table must be matched here.
    ASSERT_EQ(count, 50);
    for (int32_t i = 0; i < count; ++i) {
        Probe element(rows[i].kind);
        EXPECT_TRUE(element.isKind(rows[i].kind)) << rows[i].className;
        EXPECT_TRUE(element.isKindOf(rows[i].kind)) << rows[i].className;
        // A row names up to two bases, with zero for an unused slot. isKindOf accepts them, while
        // isKind accepts nothing but the exact kind.
        for (int16_t base : rows[i].also) {
            if (!base)
                continue;
            EXPECT_TRUE(element.isKindOf(base)) << rows[i].className << " of " << base;
            EXPECT_FALSE(element.isKind(base)) << rows[i].className << " is " << base;
        }
        // Every kind with a visit operation reaches one (the abstract brace has none).
        ElVisitor visitor;
        EXPECT_EQ(element.accept(visitor), rows[i].kind != kElBrace) << rows[i].className;
        // No kind is another unrelated kind.
        for (int32_t j = 0; j < count; ++j) {
            const int16_t other = rows[j].kind;
            // Only the two listed bases are excused, so a base of a base has to be in the row as
            // well; otherwise isKindOf would answer true for a kind this loop takes as unrelated.
            const bool base = other == rows[i].also[0] || other == rows[i].also[1];
            if (other != rows[i].kind && !base) {
                EXPECT_FALSE(element.isKindOf(other)) << rows[i].className << " of " << rows[j].className;
            }
        }
    }
    struct Case {
        int16_t kind;
        const char* visit;
    } visits[] = {{kElChord, "visitChord"},     {kElGraceChord, "visitGraceChord"},
                  {kElGraphicNoteChord, "visitGraphicNoteChord"}, {kElVoice, "visitVoice"},
                  {kElVoiceEnd, "visitVoiceEnd"}, {kElMarkerEvent, "visitMarkerEvent"}, {kElScTime, "visitScTime"}};
    for (const Case& c : visits) {
        Probe element(c.kind);
        NamingVisitor visitor;
        element.accept(visitor);
        EXPECT_EQ(visitor.last, c.visit);
    }
    // Any chord, and only the chord itself.
    for (int16_t kind : {kElChord, kElGraceChord, kElGraphicNoteChord}) {
        Probe element(kind);
        EXPECT_TRUE(element.isKindOf(kElChord));
        EXPECT_EQ(element.isKind(kElChord), kind == kElChord);
    }
    // A marker event answers to two bases at once, so both slots of its row count.
    Probe marker(kElMarkerEvent);
    EXPECT_TRUE(marker.isKindOf(kElSysName));
    EXPECT_TRUE(marker.isKindOf(kElScGrafic));
    Voice header;
    VoiceEnd listEnd;
    // The relation runs one way: the list end passes as a voice, but a plain voice does not pass
    // as a list end.
    EXPECT_TRUE(listEnd.isKindOf(kElVoice));
    EXPECT_FALSE(listEnd.isKind(kElVoice));
    EXPECT_FALSE(header.isKindOf(kElVoiceEnd));
}

// "@" wins over ","; the name is cut twice at most, and the third part keeps any further
// separators.
TEST(ScoreElement, AStaffNameSplitsAtItsFirstTwoSeparators)
{
    // The used column counts the cuts made, not the non-empty parts: "@@" gives 2 with three empty
    // parts. In "Horn, in F@I@II" the comma stays in the first part because an "@" is present.
    struct Case {
        const char* name;
        int used;
        const char* parts[3];
    } cases[] = {
        {"Violins", 0, {"Violins", "", ""}},
        {"", 0, {"", "", ""}},
        {"Piano@R.H.", 1, {"Piano", "R.H.", ""}},
        {"Violins@Vl. 1@Vl. 2", 2, {"Violins", "Vl. 1", "Vl. 2"}},
        {"Violins,Vl. 1,Vl. 2", 2, {"Violins", "Vl. 1", "Vl. 2"}},
        {"Horn, in F@I@II", 2, {"Horn, in F", "I", "II"}},
        {"a@b@c@d", 2, {"a", "b", "c@d"}},
        {"@@", 2, {"", "", ""}},
        {",x", 1, {"", "x", ""}},
    };
    for (const Case& c : cases) {
        // The parts start with stale text, so a split that left unused parts untouched would fail;
        // "Violins" must clear the second and third.
        std::string parts[3] = {"stale", "stale", "stale"};
        EXPECT_EQ(splitStaffName(c.name, parts), c.used) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(parts[i], c.parts[i]) << c.name << " part " << i + 1;
    }
}

TEST(ScoreElement, TheListPlaceholderIsNeverVisitedNorAKind)
{
    CLIST placeholder;
    NamingVisitor visitor;
    EXPECT_FALSE(placeholder.accept(visitor));
    EXPECT_TRUE(visitor.last.empty());
    for (int16_t kind : {kElClist, kElNote, kElChord, kElVoice})
        EXPECT_FALSE(placeholder.isKind(kind) || placeholder.isKindOf(kind)) << kind;
    // Even an element built with the placeholder's kind denies being that kind, so a kind test
    // cannot be used to find one.
    Probe zero(kElClist);
    EXPECT_FALSE(zero.isKind(kElClist));
    EXPECT_FALSE(zero.isKindOf(kElClist));
}

TEST(ScoreElement, SameTickElementsSortByOrderNewAfterEqual)
{
    // Orders 10, 18, 10 (the middle one voice-bound), inserted in every sequence.
    std::vector<int32_t> sequence = {0, 1, 2};
    // next_permutation starts from the sorted sequence and returns false once it wraps round, so
    // all six insertion orders run, each with a fresh score.
    do {
        Score score(nullptr, nullptr);
        Voice* staff = appendStaff(score, 0, 0, 1920);
        // The earlier element at 100 must stay in front whatever is inserted at 480; its order
        // only matters among elements of the same tick.
        Probe* before = new Probe(kElScTextEl, 100);
        before->tag = 9;
        before->insertInStaff(staff, 100);
        for (int32_t which : sequence) {
            auto* e = new Probe(kElScTextEl, 480, which == 1);
            e->tag = which;
            e->insertInStaff(staff, 480);
        }
        std::vector<int32_t> tags = tagsOf(staff);
        // The two of order 10 in the sequence they came, then the voice-bound one.
        std::vector<int32_t> tens;
        // Among equal orders the later insertion goes behind. For the sequence 2, 1, 0 the staff
        // reads 9, 2, 0, 1.
        for (int32_t which : sequence)
            if (which != 1)
                tens.push_back(which);
        const std::vector<int32_t> expected = {9, tens[0], tens[1], 1};
        EXPECT_EQ(tags, expected) << sequence[0] << sequence[1] << sequence[2];
    } while (std::next_permutation(sequence.begin(), sequence.end()));
}

TEST(ScoreElement, ACloneOwnsItsEventReference)
{
    auto* note = new MMidiNote(60, 100);
    note->setSelected(true);
    auto* part = new MContext();
    const ScEventRef ref(note, part);
    Probe original(kElNote, 0, false, &ref);
    EXPECT_TRUE(original.isSelected()); // the event's selection comes along
    EXPECT_NE(original.eventRef, &ref);
    // The count is taken after the original has made its own reference, so the difference below
    // belongs to the clone alone.
    const int32_t held = note->getRetainCount();
    auto* copy = static_cast<Probe*>(original.clone());
    EXPECT_NE(copy->eventRef, original.eventRef);
    EXPECT_TRUE(copy->eventRef->equals(*original.eventRef));
    EXPECT_EQ(note->getRetainCount(), held + 1);
    // The copy is not linked into any list, so it can be deleted directly; doing so gives back the
    // one reference it held.
    EXPECT_EQ(copy->next, nullptr);
    delete copy;
    EXPECT_EQ(note->getRetainCount(), held);
    EXPECT_EQ(original.eventRef->getEvent(), note);
    EXPECT_TRUE(original.hasEvent());
    note->release();
    part->release();
}

TEST(ScoreElement, SnapTimeFollowsTheGoverningQuantum)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 1920);
    auto* quantize = new Probe(kElQuantize, 0);
    quantize->quantum = 120;
    quantize->insertInStaff(staff, 0);
    // The quantum is 120 and a half rounds up: 179 goes down to 120, 180 lies midway and goes to
    // 240, and 60 goes to 120. An element that is not voice-bound keeps its time.
    struct Case {
        int32_t given, snapped;
        bool voiceBound;
    } cases[] = {{179, 120, true}, {180, 240, true}, {181, 240, true}, {59, 0, true}, {60, 120, true},
                 {179, 179, false}};
    for (const Case& c : cases) {
        auto* e = new Probe(kElNote, 0, c.voiceBound);
        e->insertInStaff(staff, 0);
        e->snapTime(c.given);
        EXPECT_EQ(e->time, c.snapped) << c.given;
        // Each case takes its element out again, leaving just the quantize element in the staff
        // for the next one.
        e->unlinkAndDelete();
    }
    // A later quantize element at or before the time governs.
    auto* finer = new Probe(kElQuantize, 960);
    finer->quantum = 60;
    finer->insertInStaff(staff, 960);
    auto* e = new Probe(kElNote, 0, true);
    e->insertInStaff(staff, 0);
    // From 960 on the quantum is 60: 1000 lies 40 past 960, more than half a step, and goes to
    // 1020. 959 is still governed by the quantum of 120 and goes to 960.
    e->snapTime(1000);
    EXPECT_EQ(e->time, 1020);
    e->snapTime(959);
    EXPECT_EQ(e->time, 960);
}

TEST(ScoreElement, AHiddenElementInsideABandIsNotHit)
{
    Score score(nullptr, nullptr);
    Probe element(kElScTextEl);
    element.bounds = {100, 100, 140, 120};
    ScoreAction action;
    action.staffHitRect = {90, 90, 200, 200};
    EXPECT_EQ(element.hitTest(action), &element);
    EXPECT_EQ(action.hitIndex, 0);
    element.flags |= El::kHidden;
    EXPECT_EQ(element.hitTest(action), nullptr);
    // The hidden flag also removes the selection rectangles: the count is 0, so the array must not
    // be read.
    ScRect rects[2];
    EXPECT_EQ(element.getSelectionRects(element.bounds, rects), 0);
    // Outside the band: not hit either (the margin is one unit).
    element.flags &= ~El::kHidden;
    // With the margin the right edge lies at 144. A band starting there only touches the element
    // and misses; one starting at 143 overlaps it.
    action.staffHitRect = {145, 100, 150, 110};
    EXPECT_EQ(element.hitTest(action), nullptr);
    action.staffHitRect = {144, 100, 150, 110};
    EXPECT_EQ(element.hitTest(action), nullptr);
    action.staffHitRect = {143, 100, 150, 110};
    EXPECT_EQ(element.hitTest(action), &element);
}

TEST(ScoreElement, ActionRecordsNameAnElementNotLookedUpYet)
{
    ScoreAction action;
    EXPECT_EQ(action.element.state(), ScElementRef::State::NotLookedUp);
    EXPECT_FALSE(action.element.lookedUp());
    Probe element(kElNote);
    action.element = ScElementRef::of(&element);
    EXPECT_EQ(action.element.get(), &element);
    // A lookup that found nothing still counts as looked up, so a null element and an open
    // question remain two different states.
    action.element = ScElementRef::of(nullptr);
    EXPECT_EQ(action.element.state(), ScElementRef::State::None);
    EXPECT_TRUE(action.element.lookedUp());
    EXPECT_EQ(action.firstCall, 1);
}

} // namespace
} // namespace lumetra::test

#include "foundation/object/FClassRegistry.h"
#include "score/model/ScTimeMap.h"

namespace lumetra::test {
namespace {

TEST(ScoreElement, TheElementClassesAreMadeByNameButTheBase)
{
    FClassRegistry& registry = FClassRegistry::getRegistry();
    // The class is known by name, so the null from createObject comes from the lack of a factory
    // and not from an unknown name.
    ASSERT_NE(registry.findClass("El"), nullptr);
    EXPECT_EQ(registry.createObject("El"), nullptr); // abstract: no factory
    struct Case {
        const char* name;
        int16_t kind;
    } cases[] = {{"InsertList", kElInsertList}, {"ScTime", kElScTime}, {"Voice", kElVoice},
                 {"VoiceEnd", kElVoiceEnd}, {"Chord", kElChord}};
    for (const Case& c : cases) {
        CmObject* made = registry.createObject(c.name);
        // The registry returns the common base, and the cast yields null for anything that is not
        // an element, which stops the test before the pointer is used.
        auto* element = dynamic_cast<El*>(made);
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(element->getKind(), c.kind) << c.name;
        EXPECT_TRUE(element->isA("El")) << c.name;
        EXPECT_TRUE(element->isA("CmObject")) << c.name;
        EXPECT_EQ(element->next, nullptr);
        EXPECT_EQ(element->eventRef, nullptr);
        delete element;
    }
    auto* bar = static_cast<ScTime*>(registry.createObject("ScTime"));
    EXPECT_EQ(bar->barLength, 0);
    EXPECT_EQ(bar->numerator, 0);
    EXPECT_EQ(bar->multiRestCount, 0);
    delete bar;
    auto* header = static_cast<Voice*>(registry.createObject("VoiceEnd"));
    EXPECT_EQ(header->score, nullptr);
    // A header made by name has no position yet. It carries the no-time value, because 0 is a real
    // tick at which staves start.
    EXPECT_EQ(header->time, kScoreNoTime);
    EXPECT_TRUE(header->isA("Voice"));
    delete header;
}

} // namespace
} // namespace lumetra::test
