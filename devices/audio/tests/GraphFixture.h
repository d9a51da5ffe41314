#pragma once
// The engine, host busses and buffers that the operator graph tests run against, and a
// description of an operator's wiring that the routing tests compare.

#include "devices/audio/ABusOps.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "foundation/threads/FThreadPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {

class GraphFixture : public ::testing::Test {
protected:
    static constexpr int32_t kFrames = 1024;

    void SetUp() override {
        FThreadPool::setProcessorCount(1);
        engine.blockSize = 64;
        engine.sampleRate = 48000.0;
        for (int32_t i = 0; i < 6; ++i) {
            outputs[i].assign(kFrames, 0.0f);
            engine.busBuffers[i] = outputs[i].data();
        }
        for (int32_t i = 0; i < 4; ++i) {
            sends[i].assign(kFrames, 0.0f);
            engine.busSlots[i] = sends[i].data();
        }
    }
    void TearDown() override {
        destroyOperatorGraph();
        AOpXYZ::instance().clear();
        AudioGraph::resetInstance();
        AOperatorList::resetListIndex();
        AOpVirtualBus::resetBusNumbers();
        FThreadPool::setProcessorCount(0);
    }

    // "out → Operator:input" for every connected output, "-" for the others.
    static std::string wiring(const AOperator* op) {
        std::string text;
        for (int32_t i = 0; op != nullptr && i < op->getNumOutputs(); ++i) {
            if (!text.empty())
                text += ", ";
            ANode* target = op->getOutputNode(i)->getTarget();
            if (target == nullptr) {
                text += "-";
                continue;
            }
            AOperator* to = target->getOperator();
            int32_t index = 0;
            while (index < to->getNumInputs() && to->getInputNode(index) != target)
                ++index;
            text += std::string(to->getName().text()) + ":" + std::to_string(index);
        }
        return text;
    }

    // The chain's operator names, in order.
    static std::string chainOf(const AOperatorContainer& container) {
        std::string text;
        for (AOperator* op = container.getFirstInChain(); op != nullptr; op = op->getChainLink())
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            text += (text.empty() ? "" : ",") + std::string(op->getName().text());
#pragma GCC diagnostic pop
        return text;
    }

    FakeEngine engine;
    FakeHostBusses busses;
    std::vector<float> outputs[6];
    std::vector<float> sends[4];
};

} // namespace lumetra
