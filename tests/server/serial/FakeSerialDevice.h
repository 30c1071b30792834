#pragma once
// A scripted serial line with a clock that only the line moves: a wait for the ECR
// takes no real time, and a time-out happens at once.
#include "server/serial/Clock.h"
#include "server/serial/SerialDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ecrserial::fake {

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::uint32_t start = 1000) : now(start) {}
    std::uint32_t NowMs() const override { return now; }

    std::uint32_t now;
};

// Bytes the ECR sends delayMs after the previous piece of its reply, or after the frame.
struct Piece {
    std::uint32_t delayMs;
    std::string bytes;
};
using Reply = std::vector<Piece>;

class FakeLine {
public:
    enum class Op { PurgeInput, PurgeOutput, PurgeBoth, Write, Close };

    explicit FakeLine(FakeClock& clock) : clock_(clock) {}

    // The ECR's reply to the n-th frame written (counting from 0); later frames get none.
    std::vector<Reply> replies;
    bool failReads = false;
    bool failWrites = false;
    bool gone = false; // the device reports that it went away

    std::vector<Op> ops;
    std::vector<std::string> written;

    // Bytes that are already waiting in the input.
    void Arrived(std::string bytes) { pending_.push_back({now_, std::move(bytes)}); }

    bool Write(std::string_view bytes) {
        ops.push_back(Op::Write);
        if (failWrites)
            return false;
        written.emplace_back(bytes);
        if (written.size() <= replies.size()) {
            std::uint64_t at = now_;
            for (const Piece& piece : replies[written.size() - 1]) {
                at += piece.delayMs;
                Schedule(at, piece.bytes);
            }
        }
        return true;
    }

    bool Read(std::string& out, std::uint32_t timeoutMs) {
        if (failReads)
            return false;
        if (++reads_ > kMaxReads) {
            ADD_FAILURE() << "the transaction keeps reading without waiting";
            return false;
        }
        if (!HasArrived()) {
            if (pending_.empty() || pending_.front().at > now_ + timeoutMs) {
                Advance(timeoutMs);
                return true;
            }
            Advance(pending_.front().at - now_);
        }
        while (HasArrived()) {
            out += pending_.front().bytes;
            pending_.pop_front();
        }
        return true;
    }

    void Purge(SerialDevice::Direction direction) {
        using D = SerialDevice::Direction;
        ops.push_back(direction == D::Input    ? Op::PurgeInput
                      : direction == D::Output ? Op::PurgeOutput
                                               : Op::PurgeBoth);
        if (direction != D::Output) {
            while (HasArrived())
                pending_.pop_front();
        }
    }

private:
    static constexpr int kMaxReads = 100000;

    struct Arrival {
        std::uint64_t at; // ms since the line was made
        std::string bytes;
    };

    bool HasArrived() const { return !pending_.empty() && pending_.front().at <= now_; }

    void Advance(std::uint64_t ms) {
        now_ += ms;
        clock_.now += static_cast<std::uint32_t>(ms);
    }

    void Schedule(std::uint64_t at, const std::string& bytes) {
        auto it = pending_.begin();
        while (it != pending_.end() && it->at <= at)
            ++it;
        pending_.insert(it, {at, bytes});
    }

    FakeClock& clock_;
    std::uint64_t now_ = 0;
    std::deque<Arrival> pending_;
    int reads_ = 0;
};

// The device a port owns; the line it acts on stays with the test.
class FakeSerialDevice final : public SerialDevice {
public:
    explicit FakeSerialDevice(FakeLine& line) : line_(line) {}

    bool Write(std::string_view bytes) override {
        CheckOpen();
        return line_.Write(bytes);
    }
    bool Read(std::string& out, std::uint32_t timeoutMs) override {
        CheckOpen();
        return line_.Read(out, timeoutMs);
    }
    void Purge(Direction direction) override {
        CheckOpen();
        line_.Purge(direction);
    }
    void Close() override {
        CheckOpen();
        line_.ops.push_back(FakeLine::Op::Close);
        closed_ = true;
    }
    bool Failed() const override { return line_.gone; }

private:
    void CheckOpen() const {
        if (closed_)
            ADD_FAILURE() << "device used after Close";
    }

    FakeLine& line_;
    bool closed_ = false;
};

} // namespace ecrserial::fake
