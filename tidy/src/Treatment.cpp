// The treatments' short names, as the command line and reports spell them.
#include "quillon/tidy/Tidy.h"

namespace tidy {

std::string_view TreatmentName(Treatment treatment) noexcept {
    switch (treatment) {
        case Treatment::Group: return "group";
        case Treatment::Sort: return "sort";
        case Treatment::Merge: return "merge";
        case Treatment::Split: return "split";
        case Treatment::Dedupe: return "dedupe";
        case Treatment::Exclude: return "exclude";
        case Treatment::Delete: return "delete";
    }
    return "unknown";
}

std::optional<Treatment> ParseTreatment(std::string_view name) noexcept {
    for (Treatment t : kAllTreatments)
        if (TreatmentName(t) == name) return t;
    return std::nullopt;
}

}  // namespace tidy
