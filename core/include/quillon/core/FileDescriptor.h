#pragma once
// An owned file descriptor: closed by the destructor, moved never copied.
#include <unistd.h>

#include <cerrno>
#include <utility>

class TFd {
public:
    TFd() noexcept = default;
    explicit TFd(int fd) noexcept : fd_(fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& other) noexcept : fd_(other.Release()) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the descriptor up to the caller, who closes it.
    int Release() noexcept { return std::exchange(fd_, -1); }
    // Closes the descriptor held (its error is lost) and takes `fd`.
    void Reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes the descriptor held; 0, or the errno value of close(). The
    // descriptor is gone either way (Linux never reopens it after EINTR).
    int Close() noexcept {
        if (fd_ < 0) return 0;
        const int r = ::close(std::exchange(fd_, -1));
        return r == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};
