/*
 * Mixes two inputs to mono and spreads the sum over five outputs, with gains worked out from the
 * pan position. setParameter leads through computeGains to publish, which hands a complete gain
 * record to process by way of three records and one atomic index, without a lock. The records
 * written_, middle_ and reading_ refer to are always three different ones. Channels do not use the
 * shared panner directly: linkToSharedPanner finds or makes it, and the registry then creates an
 * instance for the channel.
 */
#include "devices/audio/AOpSurround.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

namespace {
// A bit above the record index 0 to 2, so that `& 3` takes it off again: publishing record 1
// stores 5, and 5 & 3 is 1.
constexpr int32_t kFresh = 4;
std::atomic<int32_t> gInitialised{0};
} // namespace

AOpSurround::AOpSurround() : AOpSurround("Unknown") {}

AOpSurround::AOpSurround(const char* name) : AOperator(name, nullptr)
{
    setHasEditorFlag(true);
    setInstancing(true);
    setRegistrable(true);
    current_ = gainsFor(x_, y_);
    // Filling all three records gives process valid gains before anything has been published.
    for (Gains& record : records_)
        record = current_;
}

AOpSurround::AOpSurround(const AOpSurround& other) : AOperator(other), x_(other.x_), y_(other.y_), z_(other.z_)
{
    // The copy takes position and gains, but starts its own exchange from the default indices.
    current_ = other.current_;
    for (Gains& record : records_)
        record = current_;
}

int32_t AOpSurround::getInitialisedCount() { return gInitialised.load(); }

AOpSurround::Gains AOpSurround::gainsFor(float xf, float yf)
{
    const double x = xf;
    const double y = yf;
    // A triangle with its peak at the centre, so the centre speaker fades in and out smoothly.
    const double c = 1.0 - std::fabs(2.0 * x - 1.0);
    // Left and right share by x, front and rear by y, and the centre fades towards the rear. At x
    // 0.25, y 0.5, c is 0.5 and the gains are 0.375, 0.125, 0.25, 0.375, 0.125.
    return Gains{float((1.0 - x) * (1.0 - y)), float(x * (1.0 - y)), float(c * (1.0 - ((1.0 - x) * y + x * y))),
                 float((1.0 - x) * y), float(x * y)};
}

float AOpSurround::getParameter(int32_t index)
{
    switch (index) {
    case 0:
        return x_;
    case 1:
        return y_;
    case 2:
        return z_;
    default:
        return 0.0f;
    }
}

void AOpSurround::setParameter(int32_t index, float value)
{
    switch (index) {
    case 0:
        x_ = value;
        computeGains();
        break;
    case 1:
        y_ = value;
        computeGains();
        break;
    case 2:
        z_ = value;
        break;
    default:
        break;
    }
}

void AOpSurround::computeGains() { publish(gainsFor(x_, y_)); }

void AOpSurround::publish(const Gains& gains)
{
    current_ = gains;
    records_[written_] = gains;
    // The record must be complete before the exchange, whose release order makes it visible to the
    // audio thread. What comes back is a record the audio thread is not reading, either one it has
    // finished with or one it never took. For the first call, 0 | 4 goes in and 2 comes back, so
    // record 2 is written next.
    written_ = middle_.exchange(written_ | kFresh, std::memory_order_acq_rel) & 3;
}

bool AOpSurround::process(int32_t slice)
{
    float* const* in = getCurrentInputRow();
    float* const* out = getCurrentOutputRow();
    if (!in || !out || getNumInputs() < 2 || getNumOutputs() < kSpeakers)
        return false;
    // One record for the whole block: taken at its first slice.
    if (slice == 0 && (middle_.load(std::memory_order_acquire) & kFresh) != 0)
        reading_ = middle_.exchange(reading_, std::memory_order_acq_rel) & 3;
    const Gains& g = records_[reading_];
    const float* a = rowEntry(in, 0);
    const float* b = rowEntry(in, 1);
    float* o[kSpeakers];
    for (int32_t k = 0; k < kSpeakers; ++k)
        o[k] = rowEntry(out, k);
    // Checked before the loop, so a missing buffer leaves every output untouched.
    if (!a || !b || !o[0] || !o[1] || !o[2] || !o[3] || !o[4])
        return false;
    const int32_t frames = AudioGraph::instance().blockSize();
    const float g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3], g4 = g[4];
    for (int32_t i = 0; i < frames; ++i) {
        const float s = a[i] + b[i];
        // Adds to what the output buffers already hold, so other sources of the same buffers are
        // kept.
        o[0][i] += g0 * s;
        o[1][i] += g1 * s;
        o[2][i] += g2 * s;
        o[3][i] += g3 * s;
        o[4][i] += g4 * s;
    }
    return true;
}

AOperator* AOpSurround::createInstance()
{
    // Name and the three flags carry over, but the position does not: the instance starts at x
    // 0.5, y 0.
    auto* instance = new AOpSurround(getName().text());
    instance->setHasEditorFlag(hasEditorFlag());
    instance->setInstancing(isInstancing());
    instance->setRegistrable(isRegistrable());
    if (!instance->initialise()) {
        instance->release();
        return nullptr;
    }
    instance->setTemplate(this);
    return instance;
}

bool AOpSurround::initialise()
{
    if (isInitialised())
        return false;
    // Set before the nodes are made, so an operator gets one attempt; only a successful one is
    // counted.
    setInitialised(true);
    if (!createInputNodes(2, ANode::kOwned) || !createOutputNodes(kSpeakers))
        return false;
    gInitialised.fetch_add(1);
    return true;
}

AOpSurround* AOpSurround::sharedPanner(bool make)
{
    AOpXYZ& registry = AOpXYZ::instance();
    // An existing panner is returned whether or not `make` is set.
    if (auto* shared = static_cast<AOpSurround*>(registry.findRegisteredOfClass("AOpSurround")))
        return shared;
    AOperatorContainer* container = registry.getContainer();
    if (!make || container == nullptr)
        return nullptr;
    auto* panner = new AOpSurround("Surround Panner");
    AOpSurround* shared = nullptr;
    if (panner->initialise() && container->addOperator(panner, nullptr) == panner) {
        // Below the master operators in the graph window.
        panner->setViewPosition(150, 140);
        container->orderChain();
        shared = static_cast<AOpSurround*>(registry.findRegisteredOfClass("AOpSurround"));
        // Added but not registered (a container that does not register), it is no
        // shared panner: it goes again.
        if (shared != panner) {
            container->removeOperator(panner);
            shared = nullptr;
        }
    }
    panner->release(); // the container's and the registry's references stay
    return shared;
}

AOperator* AOpSurround::linkToSharedPanner(AMixerChannel* channel, bool stereo)
{
    // A null channel is turned away before a panner could be made for it.
    AOpSurround* shared = channel != nullptr ? sharedPanner(true) : nullptr;
    return shared != nullptr ? AOpXYZ::instance().linkChannel(channel, shared, stereo) : nullptr;
}

void registerSurroundOperatorClasses() { registerClass<AOpSurround>(AOperator::classRecord(), &createDefaultInstance<AOpSurround>); }

} // namespace lumetra
