#pragma once
// The treatments' entry points, called by Run.
#include "RunContext.h"

namespace tidy::detail {

void RunHolding(RunContext& ctx);  // group, sort, dedupe (Holding.cpp)
void RunMerge(RunContext& ctx);    // Merge.cpp
void RunSplit(RunContext& ctx);    // Split.cpp
void RunExclude(RunContext& ctx);  // Exclude.cpp
void RunDelete(RunContext& ctx);   // Delete.cpp

}  // namespace tidy::detail
