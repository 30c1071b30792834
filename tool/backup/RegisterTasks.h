#pragma once
// The window's commands on a whole register, with what they say to the user
// through the page host: a backup into a folder, a restore from one, and a
// page compared with the rows the register holds. Every step shows its own
// progress; a cancel ends the command with a note of how far it went.
#include "tool/backup/RegisterBackup.h"

#include <map>
#include <string>

namespace tillora {

void BackUpRegister(TPageHost& host, const TEcrModel& model, int decPoint,
                    const std::string& folder);

void RestoreRegister(TPageHost& host, const TEcrModel& model, int decPoint,
                     const std::string& folder);

// The rows of `page` (a page of the kind `info` names) that a write would add
// or change, by their key text (UTF-8), each with a note that says how. The
// rows only the register holds are named in the summary shown. Nothing when
// the comparison was cancelled.
std::map<std::string, std::string> CompareWithRegister(TPageHost& host, const TEcrModel& model,
                                                       int decPoint, const PageInfo& info,
                                                       const TfrmBaseFrame& page);

} // namespace tillora
