#include "tool/api/IdempotencyStore.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace tillora {

namespace {

std::string Fingerprint(const ApiRequest& request) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(request.Method));
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QByteArray::fromStdString(request.Path));
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QByteArray::fromStdString(request.Body));
    return hash.result().toHex().toStdString();
}

} // namespace

IdempotencyStore::Claim IdempotencyStore::Begin(const std::string& key, const ApiRequest& request,
                                                Clock::time_point now) {
    const std::string fingerprint = Fingerprint(request);
    std::lock_guard lock(mutex_);
    Expire(now);
    const auto [entry, added] = entries_.try_emplace(key, Entry{fingerprint, std::nullopt, now});
    if (added)
        return {Outcome::First, {}};
    if (entry->second.Fingerprint != fingerprint)
        return {Outcome::Mismatch, {}};
    if (!entry->second.Answer)
        return {Outcome::Running, {}};
    return {Outcome::Repeat, *entry->second.Answer};
}

void IdempotencyStore::Finish(const std::string& key, const ApiResponse& answer,
                              Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (auto entry = entries_.find(key); entry != entries_.end()) {
        entry->second.Answer = answer;
        entry->second.Since = now;
    }
}

void IdempotencyStore::Forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void IdempotencyStore::Expire(Clock::time_point now) {
    std::erase_if(entries_, [now](const auto& entry) {
        return entry.second.Answer && now - entry.second.Since > kKeep;
    });
}

} // namespace tillora
