#pragma once
// TToolsFrm::TRunGuard: marks a run as busy for its lifetime. The busy
// indicator shows and the buttons that start runs or change the fields'
// files are disabled; all comes back however the run ends.
#include "quillon/app/ToolsFrm.h"

class TToolsFrm::TRunGuard {
public:
    explicit TRunGuard(TToolsFrm& frm) : frm_(frm) {
        frm_.running_ = true;
        frm_.SetRunControlsEnabled(false);
        frm_.ShowBusy();
    }
    ~TRunGuard() {
        frm_.HideBusy();
        frm_.SetRunControlsEnabled(true);
        frm_.running_ = false;
    }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;

private:
    TToolsFrm& frm_;
};
