// A logged-in session flooded with plate results while its plate callback is
// held shut, and calls of KxLPRClient_GetGPIOValue whose answers name the input
// asked (the camera answers 100 + input): from threads of the application
// that call again and again, or once from each plate callback after the gate
// has opened. Every call is recorded: an answer that names another input is a
// reply matched to the wrong call.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "session/lpr_device/io_fixture.h"
#include "support/bounded_thread.h"
#include "support/callback_gate.h"
#include "support/process_memory.h"

namespace kxtest {

constexpr int kInputs = 8;
inline int AnswerOf(int input) {
    return 100 + input;
}

// The input a "get_gpio_value" request asks for; -1 without one.
inline int AskedInput(const std::string& body) {
    size_t at = body.find("\"gpio\"");
    if (at == std::string::npos)
        return -1;
    at = body.find(':', at);
    return at == std::string::npos ? -1 : std::atoi(body.c_str() + at + 1);
}

class CeilingCallsFixture : public IoFixture {
  protected:
    using Clock = std::chrono::steady_clock;
    struct CallResult {
        int input;
        int rc;
        int value;
        Clock::duration took;
        Clock::time_point ended;
    };

    // answer_delay: how late the camera answers each call.
    void StartFloodCamera(const char* address,
                          std::chrono::milliseconds answer_delay = std::chrono::milliseconds(0)) {
        StartIoCamera(address);
        if (::testing::Test::HasFatalFailure())
            return;
        camera_->framed().SetResponder("get_gpio_value", [answer_delay](const ReceivedFrame& f) {
            Answer answer =
                Answer::Reply("{\"cmd\":\"get_gpio_value\",\"state_code\":200,\"value\":" +
                              std::to_string(AnswerOf(AskedInput(f.body))) + "}");
            answer.delay = answer_delay;
            return answer;
        });
        plate_->SetPlateInfoCallBack(&OnPlate, this, 1);
        // The baseline after one result has gone all the way.
        ASSERT_TRUE(results_->PushPlate(Body(0, 0)));
        ASSERT_TRUE(WaitUntil([&] { return warmed_.load(); }));
    }
    void TearDown() override {
        gate_.Open();
        StopCallers();
        if (pusher_.joinable()) {
            camera_->framed().CloseConnections();  // a blocked push gives up
            pusher_.join();
        }
        if (plate_)
            plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
        IoFixture::TearDown();
    }

    static std::string Body(int id, size_t image_size) {
        PlateJson p;
        p.id = id;
        p.full_size = static_cast<long long>(image_size);
        return PlateResultBody(PlateResultJson(p), std::string(image_size, 'f'));
    }
    // Results 1..count, each with an image of image_size bytes, from a thread
    // of its own: its pushes block while the session does not read.
    void StartPushing(int count, size_t image_size) {
        pushed_all_ = false;
        // What the thread uses is its own: it may outlive the case's body.
        FakeCameraResults* results = results_.get();
        std::atomic<bool>* done = &pushed_all_;
        pusher_ = std::thread([results, done, count, image_size] {
            for (int id = 1; id <= count; ++id)
                if (!results->PushPlate(Body(id, image_size)))
                    return;
            *done = true;
        });
    }
    bool JoinPusher() { return camera_->framed().JoinPusher(pusher_, pushed_all_); }

    // Each plate callback, once through the gate, asks for the input its id names.
    void CallFromEachCallback() { call_from_callback_ = true; }
    // threads application threads, each asking for its own input again and again.
    void StartCallers(int threads) {
        for (int k = 0; k < threads; ++k)
            callers_.push_back(std::make_unique<BoundedThread>([this, k] {
                while (!stop_.load())
                    Record(thread_calls_, Ask(handle_, k % kInputs));
            }));
    }
    void StopCallers() {
        stop_ = true;
        for (auto& c : callers_)
            c->Join();
        callers_.clear();
    }

    static CallResult Ask(long handle, int input) {
        const auto began = Clock::now();
        int value = -1;
        const int rc = KxLPRClient_GetGPIOValue(handle, input, &value);
        const auto ended = Clock::now();
        return CallResult{input, rc, value, ended - began, ended};
    }
    struct Calls {
        std::mutex mutex;
        std::vector<CallResult> all;
    };
    static void Record(Calls& calls, const CallResult& r) {
        std::lock_guard<std::mutex> g(calls.mutex);
        calls.all.push_back(r);
    }
    static std::vector<CallResult> Copy(Calls& calls) {
        std::lock_guard<std::mutex> g(calls.mutex);
        return calls.all;
    }
    // Calls that returned success with the answer of another call.
    static size_t Wrong(const std::vector<CallResult>& calls) {
        size_t wrong = 0;
        for (const CallResult& c : calls)
            if (c.rc == 0 && c.value != AnswerOf(c.input))
                ++wrong;
        return wrong;
    }
    static size_t Answered(const std::vector<CallResult>& calls, Clock::time_point since) {
        size_t answered = 0;
        for (const CallResult& c : calls)
            if (c.rc == 0 && c.ended >= since)
                ++answered;
        return answered;
    }
    // The callers' calls reach the ceiling, then fail there twice each,
    // waiting out their time: the stall.
    void WaitStuckAtTheCeiling(std::chrono::milliseconds timeout) {
        ASSERT_TRUE(WaitUntil([&] { return AtTheCeiling(); }, timeout))
            << Queued() << " results, " << QueuedBytes() << " bytes queued";
        const auto at_ceiling = Clock::now();
        ASSERT_TRUE(WaitUntil(
            [&] {
                size_t failed = 0;
                for (const CallResult& c : Copy(thread_calls_))
                    if (c.rc != 0 && c.ended - c.took >= at_ceiling)
                        ++failed;
                return failed >= size_t{2} * callers_.size();
            },
            timeout));
    }
    // Once the gate has opened: every result of count through it, the pusher
    // done, and each caller answered several times since opened.
    void ExpectDrainedAndAnswered(int count, Clock::time_point opened,
                                  std::chrono::milliseconds timeout) {
        EXPECT_TRUE(WaitUntil([&] { return gate_.Count() == static_cast<size_t>(count); }, timeout))
            << gate_.Count() << " of " << count;
        EXPECT_TRUE(JoinPusher());
        EXPECT_TRUE(WaitUntil(
            [&] { return Answered(Copy(thread_calls_), opened) >= size_t{3} * callers_.size(); },
            timeout));
    }
    size_t Queued() { return session_->result_backlog()->Results(); }
    size_t QueuedBytes() { return session_->result_backlog()->Bytes(); }
    bool AtTheCeiling() {
        return session_->result_backlog()->Level() >= common::BacklogLevel::kCeiling;
    }
    // Every result 1..count once, in order.
    void ExpectEveryResultInOrder(int count) {
        const std::vector<int> seen = gate_.Seen();
        ASSERT_EQ(seen.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(seen[i], i + 1) << i;
    }

    CallbackGate gate_;
    Calls thread_calls_;
    Calls callback_calls_;
    std::atomic<bool> pushed_all_{false};
    std::thread pusher_;

  private:
    static int OnPlate(long handle, void* user, const ZR_PlateResult* plate, unsigned int,
                       KX_LPRC_RESULT_TYPE, const KX_LPRC_IMAGE_INFO*, const KX_LPRC_IMAGE_INFO*) {
        auto* self = static_cast<CeilingCallsFixture*>(user);
        const int id = static_cast<int>(plate->uId);
        if (id == 0) {
            self->warmed_ = true;
            return 0;
        }
        self->gate_.Pass(id);
        if (self->call_from_callback_.load())
            Record(self->callback_calls_, Ask(handle, id % kInputs));
        return 0;
    }

    std::atomic<bool> warmed_{false};
    std::atomic<bool> call_from_callback_{false};
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<BoundedThread>> callers_;
};

}  // namespace kxtest
