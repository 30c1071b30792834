#pragma once
// Answers kept by Idempotency-Key, so that a client that timed out can send
// the same change again and get the first answer without the register being
// touched twice. A key is bound to the request it came with (method, path and
// body); the same key with another request is refused. Keys are kept for
// kKeep, in memory: a restart of the server forgets them.
#include "tool/api/ApiMessage.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tillora {

class IdempotencyStore {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::hours kKeep{24};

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

private:
    struct Entry {
        std::string Fingerprint;
        std::optional<ApiResponse> Answer;
        Clock::time_point Since;
    };
    void Expire(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace tillora
