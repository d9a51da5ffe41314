/*
 * Gathers the events of one part and converts between the part's own positions and project ticks
 * for the MIDI functions. The constructor reads the node once; considers() then filters that
 * snapshot on demand. The conversions branch on whether the part's context is musical, and the
 * free functions look up project-wide data, with a fallback when there is no project.
 */
#include "editors/midieditors/functions/MMidiFunctionScope.h"

#include "framework/GSelection.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "transport/TTimeDomain.h"


namespace lumetra {

namespace {
// Four quarters of 480 ticks.
constexpr double kDefaultBarTicks = 1920.0;
}

std::unique_ptr<MBarProvider> projectBars(MRoot* root)
{
    if (TSignatureMap* signatures = root ? root->getSignatureMap() : nullptr)
        return std::make_unique<MSignatureBarProvider>(*signatures);
    return std::make_unique<MFixedBarProvider>(kDefaultBarTicks);
}

// events_ and notes_ are filled only here, so events added to the node later do not appear in
// them. The body may call root() because the transaction and context references are already bound.
MidiFunctionScope::MidiFunctionScope(MEditTransaction& transaction, MEditContext& context, MMidiPartEvent& part,
                                     bool selectedOnly, GSelection* selection)
    : transaction_(transaction), context_(context), part_(part), node_(part.getNode()), selectedOnly_(selectedOnly),
      selection_(selectedOnly ? selection : nullptr)
{
    bars_ = projectBars(root());
    musical_ = context.getDomain().isMusical();
    MAccessor* accessor = node_ ? node_->createAccessor(MAccessor::kRead) : nullptr;
    readable_ = accessor != nullptr;
    for (MEvent* event : MEventOperations::readEvents(accessor)) {
        auto* midi = dynamic_cast<MMidiEvent*>(event);
        if (!midi)
            continue;
        events_.push_back(midi);
        // The class test comes first because static_cast checks nothing at run time.
        if (midi->isA("MMidiNote"))
            notes_.push_back(static_cast<MMidiNote*>(midi));
    }
}

MidiFunctionScope::~MidiFunctionScope() = default;

// The transaction's root takes precedence; the context's root serves only when the transaction has
// none.
MRoot* MidiFunctionScope::root() const { return transaction_.getRoot() ? transaction_.getRoot() : context_.getRoot(); }

bool MidiFunctionScope::considers(const MEvent* event) const
{
    if (!selectedOnly_)
        return true;
    // Without a selection object the event's own selected flag decides.
    return selection_ ? selection_->contains(event) : event->isSelected();
}

std::vector<MMidiNote*> MidiFunctionScope::consideredNotes() const
{
    std::vector<MMidiNote*> considered;
    for (MMidiNote* note : notes_)
        if (considers(note))
            considered.push_back(note);
    return considered;
}

// In a musical part with its origin at 1920, local 480 becomes tick 2400. A linear position goes
// through global seconds, because the tempo map works on project time.
double MidiFunctionScope::toTicks(double local) const
{
    return musical_ ? context_.addOrigin(local) : context_.secondsToPPQ(context_.localToGlobal(local));
}

double MidiFunctionScope::fromTicks(double ticks) const
{
    return musical_ ? context_.subtractOrigin(ticks) : context_.globalToLocal(context_.ppqToSeconds(ticks));
}

double MidiFunctionScope::shiftByTicks(double local, double ticks) const
{
    // A tick's duration depends on the tempo where it falls, so a linear position is converted to
    // ticks, moved and converted back instead of having a fixed time added.
    return musical_ ? local + ticks : fromTicks(toTicks(local) + ticks);
}

PMidiEditSettings* projectEditSettings(MRoot* root)
{
    return root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
}

const PMidiLengthSnap* projectLengthSnap(MRoot* root)
{
    PMidiEditSettings* settings = projectEditSettings(root);
    PLengthSnapValue* value = settings ? settings->getLengthSnap() : nullptr;
    return value ? value->getLengthSnap() : nullptr;
}

double ticksInNodeDomain(MRoot* root, double ticks, const MDataNode* node)
{
    // Without a root or node there is nothing to convert with, and the value comes back still in
    // ticks.
    if (!root || !node || node->getDomain().isMusical())
        return ticks;
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    return musical.convertValue(ticks, node->getDomain());
}

} // namespace lumetra
