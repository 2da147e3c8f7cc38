#pragma once
// The treatments' entry points, named by the rows of the treatment table
// (TreatmentTable.cpp) through which Run calls them.
#include <cstddef>

#include "RunContext.h"

namespace tidy::detail {

void RunHolding(RunContext& ctx);        // group, sort, dedupe (GroupSortDedupe.cpp)
void RunMerge(RunContext& ctx);          // Merge.cpp
void RunSplit(RunContext& ctx);          // Split.cpp
void RunExclude(RunContext& ctx);        // Exclude.cpp
void RunDelete(RunContext& ctx);         // Delete.cpp
void RunClean(RunContext& ctx);          // Clean.cpp
// Ways of running dedupe and split that the request's options choose:
void RunKeepOrder(RunContext& ctx);      // dedupe --keep-order (KeepOrder.cpp)
void RunSplitByDomain(RunContext& ctx);  // split --by-domain (SplitByDomain.cpp)

}  // namespace tidy::detail
