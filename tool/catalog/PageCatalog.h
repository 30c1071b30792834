#pragma once
// Every page of the tool, once: what it is (its PageInfo), how to build it and
// which models have it. The window, tillora-cli and the backup walk this list;
// nothing else names a page class.
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageInfo.h"
#include "tool/shell/ModelList.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tillora {

// Every page, in the page list's order.
std::span<const PageInfo> AllPages();

// The page tillora-cli knows by this name, or null.
const PageInfo* FindPage(std::string_view shortName);
// The same for a name that must be there; raises tillora::Error otherwise.
const PageInfo& PageNamed(std::string_view shortName);

// The pages of a model, in its tab order.
std::vector<const PageInfo*> ModelPages(const TEcrModel& model);

// Tab `tab` (1-based) of model `modelIndex`; throws tillora::Error when the
// model has no page there.
const PageInfo& ModelFrame(int modelIndex, int tab);

// Builds the page, owned by the caller.
std::unique_ptr<TfrmBaseFrame> CreatePage(const PageInfo& page, TPageHost& host);

} // namespace tillora
