#pragma once
// Group's way for a list held whole in memory, without sorting its lines:
// the domain of each line is looked up in a table of the list's domains
// while the lines are still in the order they were read, the domains
// alone are sorted, and each line gets its place in the output: where its
// domain begins plus the lines of that domain read before it. Lines of one
// domain keep the order they were read in, so the output is the one of the
// sort by domain and tag (the spilled parts' way).
//
// A list of addresses holds few domains (a few hundred thousand in ten
// million lines): the lines are read in their own order, and only the
// domains are sorted. A list with more domains than a sixteenth of its
// lines is left to the sort: Index() says false.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "RunContext.h"
#include "quillon/core/StringList.h"

namespace tidy::detail {

class DomainGrouping {
public:
    // Finds the domain of every record of `list`, each record viewing its
    // domain and tagged with its index (reading order), and tags it with
    // its domain instead. False, the list as it was, when the list holds
    // too many domains. `placed`, when given, counts the lines indexed
    // (and gives them back on false).
    bool Index(const RunContext& ctx, TStringList& list, std::atomic<std::uint64_t>* placed);

    // After Index(), the records still in reading order (they may view
    // their whole lines again): the output's order, order[k] being the
    // index of the output's k-th line, valid as long as this object. The
    // records' tags are used up for it. `placed` counts the lines ordered.
    const std::uint32_t* Order(const RunContext& ctx, TStringList& list, std::atomic<std::uint64_t>* placed);

private:
    // Long lists are indexed in two halves, each with its own numbers of
    // the domains; by those, the output place of the next line of each.
    std::size_t mid_ = 0;  // where the second half begins
    std::vector<std::uint32_t> firstCursor_, secondCursor_;
    std::shared_ptr<char> order_;  // 4 bytes a line
};

}  // namespace tidy::detail
