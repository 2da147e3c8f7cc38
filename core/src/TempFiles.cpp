#include "quillon/core/TempFiles.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

// The registry is read by signal handlers, which may neither lock nor
// allocate: fixed slots in blocks that are chained once and never freed,
// each slot holding its path in place and a state that says whether the
// path may be read. Registering and releasing happen on ordinary threads
// only: they take a free slot from a list under a mutex, in constant time
// whatever the number of files registered (a split holds one per part).
struct TTempFileEntry::Slot {
    enum : int { kFree = 0, kFilling = 1, kSet = 2 };
    std::atomic<int> state{kFree};
    Slot* nextFree = nullptr;  // guarded by gFreeMutex
    char path[PATH_MAX];
};

namespace {

struct Block {
    static constexpr int kSlots = 32;
    TTempFileEntry::Slot slots[kSlots];
    std::atomic<Block*> next{nullptr};
};

Block gFirst;
std::mutex gFreeMutex;
TTempFileEntry::Slot* gFreeHead = nullptr;  // slots not in use, guarded by gFreeMutex
Block* gLast = nullptr;                     // the last block chained, guarded by gFreeMutex

void AddFreeSlots(Block& block) {
    for (int i = Block::kSlots - 1; i >= 0; --i) {
        block.slots[i].nextFree = gFreeHead;
        gFreeHead = &block.slots[i];
    }
}

TTempFileEntry::Slot* Claim() {
    const std::lock_guard<std::mutex> lock(gFreeMutex);
    if (!gLast) {
        gLast = &gFirst;
        AddFreeSlots(gFirst);
    }
    if (!gFreeHead) {
        Block* fresh = new Block;
        // Published only once whole: a handler walking the chain meanwhile
        // sees it complete or not at all.
        gLast->next.store(fresh, std::memory_order_release);
        gLast = fresh;
        AddFreeSlots(*fresh);
    }
    TTempFileEntry::Slot* slot = gFreeHead;
    gFreeHead = slot->nextFree;
    slot->nextFree = nullptr;
    slot->state.store(TTempFileEntry::Slot::kFilling, std::memory_order_relaxed);
    return slot;
}

void Release(TTempFileEntry::Slot* slot) noexcept {
    slot->state.store(TTempFileEntry::Slot::kFree, std::memory_order_release);
    const std::lock_guard<std::mutex> lock(gFreeMutex);
    slot->nextFree = gFreeHead;
    gFreeHead = slot;
}

}  // namespace

TTempFileEntry::TTempFileEntry(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    slot_ = Claim();
    std::memcpy(slot_->path, path.c_str(), path.size() + 1);
    slot_->state.store(Slot::kSet, std::memory_order_release);
}

TTempFileEntry::TTempFileEntry(TTempFileEntry&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }

TTempFileEntry& TTempFileEntry::operator=(TTempFileEntry&& other) noexcept {
    if (this != &other) {
        Reset();
        slot_ = other.slot_;
        other.slot_ = nullptr;
    }
    return *this;
}

void TTempFileEntry::Reset() noexcept {
    if (!slot_) return;
    Release(slot_);
    slot_ = nullptr;
}

void RemoveTempFiles() noexcept {
    // A handler on one thread may read a slot while another thread reuses
    // it; the process is ending then, and at worst one unlink() misses.
    for (Block* block = &gFirst; block; block = block->next.load(std::memory_order_acquire))
        for (auto& slot : block->slots)
            if (slot.state.load(std::memory_order_acquire) == TTempFileEntry::Slot::kSet) ::unlink(slot.path);
}

void DieOfSignal(int sig) noexcept {
    RemoveTempFiles();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    // A signal whose default action does not end the process.
    ::_exit(128 + sig);
}

namespace {
extern "C" void OnFatalSignal(int sig) { DieOfSignal(sig); }
}  // namespace

void DieCleanlyOn(std::span<const int> which) {
    for (const int sig : which) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}
