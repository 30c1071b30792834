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

// What an entry costs besides its answer: the map's node, the key twice
// (the map and the order), the fingerprint.
constexpr std::size_t kEntryOverhead = 256;

} // namespace

IdempotencyStore::Claim IdempotencyStore::Begin(const std::string& key, const ApiRequest& request,
                                                Clock::time_point now) {
    std::string fingerprint = Fingerprint(request);
    std::lock_guard lock(mutex_);
    Expire(now);
    const auto [entry, added] = entries_.try_emplace(key, Entry{fingerprint, std::nullopt, now});
    if (added) {
        entry->second.Bytes = kEntryOverhead + 2 * key.size();
        bytes_ += entry->second.Bytes;
        Expire(now); // the caps, with the new key counted
        return {Outcome::First, {}};
    }
    if (entry->second.Fingerprint != fingerprint)
        return {Outcome::Mismatch, {}};
    if (!entry->second.Kept)
        return {Outcome::Running, {}};
    const Answer& kept = *entry->second.Kept;
    return {Outcome::Repeat,
            {kept.Status, QJsonDocument::fromJson(QByteArray::fromStdString(kept.Body)).object(),
             kept.Headers}};
}

void IdempotencyStore::Finish(const std::string& key, const ApiResponse& answer,
                              Clock::time_point now) {
    Answer kept{answer.Status, answer.Headers, answer.BodyText()};
    std::lock_guard lock(mutex_);
    const auto entry = entries_.find(key);
    if (entry == entries_.end() || entry->second.Kept)
        return;
    entry->second.Kept = std::move(kept);
    entry->second.Since = now;
    bytes_ += entry->second.Kept->Body.size();
    entry->second.Bytes += entry->second.Kept->Body.size();
    answered_.emplace(now, key);
    Expire(now);
}

void IdempotencyStore::Forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (const auto entry = entries_.find(key); entry != entries_.end())
        Erase(entry);
}

std::size_t IdempotencyStore::Keys() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t IdempotencyStore::Bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void IdempotencyStore::Erase(std::map<std::string, Entry>::iterator entry) {
    if (entry->second.Kept)
        answered_.erase({entry->second.Since, entry->first});
    bytes_ -= entry->second.Bytes;
    entries_.erase(entry);
}

// The answered keys go oldest first: those past kKeep, then as many as the
// caps ask. A key whose request still runs stays (they are few: each waits
// for its register's line of 16).
void IdempotencyStore::Expire(Clock::time_point now) {
    while (!answered_.empty()) {
        const auto& [since, key] = *answered_.begin();
        if (now - since <= kKeep && entries_.size() <= kMaxKeys && bytes_ <= kMaxBytes)
            break;
        Erase(entries_.find(key));
    }
}

} // namespace tillora
