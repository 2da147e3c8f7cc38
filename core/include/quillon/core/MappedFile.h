#pragma once
// A regular file's bytes, read-only: mapped when it can be, read otherwise.
#include <cstddef>
#include <string>
#include <string_view>

class TMappedFile {
public:
    // Throws EFOpenError (path made absolute, system reason) when the path
    // cannot be opened or is not a regular file.
    explicit TMappedFile(const std::string& path);
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    std::string_view Bytes() const noexcept { return {data_, size_}; }
    // Tells the kernel the pages up to `upto` will not be read again.
    void Release(std::size_t upto) noexcept;

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::size_t released_ = 0;
};
