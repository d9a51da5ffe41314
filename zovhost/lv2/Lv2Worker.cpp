/*
 * Carries a plug-in's deferred work between the audio thread and one polling thread. Requests made
 * during a run are queued, worked on in loop and answered through a second ring that
 * deliverResponses empties; outside a run the work and its answer happen inside the schedule call
 * itself.
 */
#include "zovhost/lv2/Lv2Worker.h"

#include <chrono>

namespace lumetra::lv2 {

Worker::Worker() { schedule_ = {this, &scheduleCall}; }

void Worker::start(const LV2_Worker_Interface* iface, LV2_Handle handle)
{
    // A second start changes nothing, and without a work function iface_ stays null, so scheduling
    // is refused.
    if (thread_.joinable() || iface == nullptr || iface->work == nullptr)
        return;
    // Set before the thread exists, because loop reads both without a lock.
    iface_ = iface;
    handle_ = handle;
    thread_ = std::thread([this] { loop(); });
}

Worker::~Worker()
{
    // loop sees this only between drains, so the join waits for queued requests; the plug-in's
    // handle must stay valid until then.
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable())
        thread_.join();
}

LV2_Worker_Status Worker::scheduleCall(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    auto* self = static_cast<Worker*>(handle);
    if (self->iface_ == nullptr || size > kMaxMessage || (size > 0 && data == nullptr))
        return LV2_WORKER_ERR_NO_SPACE;
    if (self->inRun_.load(std::memory_order_relaxed))
        return self->requests_.push(data, size) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
    // Outside the run (while its state is restored, say) the work is done at once.
    return self->iface_->work(self->handle_, &respondNowCall, self, size, data);
}

LV2_Worker_Status Worker::respondCall(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
{
    auto* self = static_cast<Worker*>(handle);
    return size <= kMaxMessage && self->responses_.push(data, size) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

LV2_Worker_Status Worker::respondNowCall(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
{
    auto* self = static_cast<Worker*>(handle);
    return self->iface_->work_response ? self->iface_->work_response(self->handle_, size, data) : LV2_WORKER_SUCCESS;
}

void Worker::loop()
{
    // Both schedule and respond refuse anything above this size, so pop never has to drop a
    // message.
    std::vector<uint8_t> request(kMaxMessage);
    while (!stop_.load(std::memory_order_acquire)) {
        uint32_t size = 0;
        bool any = false;
        while (requests_.pop(request.data(), kMaxMessage, size)) {
            any = true;
            iface_->work(handle_, &respondCall, this, size, request.data());
        }
        if (!any)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Worker::deliverResponses()
{
    if (iface_ == nullptr)
        return;
    uint32_t size = 0;
    // Emptied even when the plug-in takes no responses, so the ring can't fill up.
    while (responses_.pop(responseBuffer_.data(), kMaxMessage, size))
        if (iface_->work_response)
            iface_->work_response(handle_, size, responseBuffer_.data());
}

void Worker::endRun()
{
    if (iface_ != nullptr && iface_->end_run)
        iface_->end_run(handle_);
}

} // namespace lumetra::lv2
