#pragma once
// One collection: a register's reports read and kept as a snapshot of the
// history, for tillora-cli's collect and the window's "Collect sales now".
#include "tool/history/HistorySnapshot.h"

#include <cstdint>
#include <string>

namespace tillora {

class TPageHost;
class THistoryDatabase;
struct TEcrModel;

// The name a register goes by when none is given: "HOST:PORT/N".
std::string DefaultRegisterName(const std::string& server, int port, int ecrLogNo);

struct Collected {
    std::int64_t Id = 0; // the snapshot's number in the database
    std::size_t Pages = 0;
    std::size_t Rows = 0;
    std::size_t EscapedTexts = 0; // see THistoryStore::EscapedTexts
};

// Reads every report page of `model` from the register through `host` and
// stores them as one snapshot of `identity`. Raises tillora::Error naming the
// register when a read fails or is cancelled: nothing is stored then.
Collected CollectSnapshot(TPageHost& host, const TEcrModel& model, int decPoint,
                          const RegisterIdentity& identity, THistoryDatabase& database);

} // namespace tillora
