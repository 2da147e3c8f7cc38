#pragma once
// A byte buffer that is not zeroed when allocated, so a large read or write
// buffer costs only the pages that are used (a first touch of fresh memory
// is what a big buffer costs; a short file touches one page).
#include <cstddef>
#include <cstring>
#include <memory>

class TRawBuffer {
public:
    char* data() noexcept { return p_.get(); }
    const char* data() const noexcept { return p_.get(); }
    std::size_t size() const noexcept { return n_; }
    char& operator[](std::size_t i) noexcept { return p_[i]; }

    // A fresh buffer of n bytes; the contents are undefined.
    void Allocate(std::size_t n) {
        p_.reset(new char[n]);
        n_ = n;
    }
    // Grows to n bytes keeping the first `keep` bytes.
    void Grow(std::size_t n, std::size_t keep) {
        std::unique_ptr<char[]> q(new char[n]);
        if (keep > 0) std::memcpy(q.get(), p_.get(), keep);
        p_ = std::move(q);
        n_ = n;
    }
    void Release() noexcept {
        p_.reset();
        n_ = 0;
    }

private:
    std::unique_ptr<char[]> p_;
    std::size_t n_ = 0;
};
