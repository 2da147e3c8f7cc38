#pragma once
// The treatments' entry points, called by Run.
#include <cstddef>

#include "RunContext.h"

namespace tidy::detail {

void RunHolding(RunContext& ctx);        // group, sort, dedupe (Holding.cpp)
void RunMerge(RunContext& ctx);          // Merge.cpp
void RunSplit(RunContext& ctx);          // Split.cpp
void RunExclude(RunContext& ctx);        // Exclude.cpp
void RunDelete(RunContext& ctx);         // Delete.cpp
// Beyond the window's seven, for the command line for now:
void RunClean(RunContext& ctx);          // Clean.cpp
void RunKeepOrder(RunContext& ctx);      // dedupe --keep-order (KeepOrder.cpp)
void RunSplitByDomain(RunContext& ctx);  // split --by-domain (SplitByDomain.cpp)
// Test seam: what split --by-domain's buffers may hold before they are
// spilled; 0 goes back to the real allowance.
void SetDomainBuffersForTesting(std::size_t bytes) noexcept;

}  // namespace tidy::detail
