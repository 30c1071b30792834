#pragma once
// Answers kept by Idempotency-Key, so that a client that timed out can send
// the same change again and get the first answer without the register being
// touched twice. A key is bound to the request it came with (method, path and
// body); the same key with another request is refused. Keys are kept for
// kKeep, in memory: a restart of the server forgets them. At most kMaxKeys
// keys and kMaxBytes of answers are kept: past either, the answers kept
// longest go first, before kKeep.
#include "tool/api/ApiMessage.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

class IdempotencyStore {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::hours kKeep{24};
    static constexpr std::size_t kMaxKeys = 10'000;
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxKeyLength = 200;

    enum class Outcome {
        First,    // a new key: handle the request, then Finish (or Forget)
        Repeat,   // the stored answer is the answer
        Running,  // the first request with this key has not been answered yet
        Mismatch, // the key came with another request before
    };
    struct Claim {
        Outcome Result;
        ApiResponse Answer; // Repeat: the first answer
    };

    Claim Begin(const std::string& key, const ApiRequest& request, Clock::time_point now);
    void Finish(const std::string& key, const ApiResponse& answer, Clock::time_point now);
    // The request was not handled (refused before anything was done): the key is free again.
    void Forget(const std::string& key);

    std::size_t Keys();
    std::size_t Bytes();

private:
    struct Answer {
        int Status = 0;
        std::vector<std::pair<std::string, std::string>> Headers;
        std::string Body; // compact JSON
    };
    struct Entry {
        std::string Fingerprint;
        std::optional<Answer> Kept;
        Clock::time_point Since;
        std::size_t Bytes = 0;
    };
    void Expire(Clock::time_point now);
    void Erase(std::map<std::string, Entry>::iterator entry);

    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::set<std::pair<Clock::time_point, std::string>> answered_; // oldest first
    std::size_t bytes_ = 0;
};

} // namespace tillora
