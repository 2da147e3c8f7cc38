// The mapped source and the run writer of Scan.h.
#include "Scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quillon/core/Errors.h"
#include "quillon/core/FileOpen.h"
#include "quillon/core/FileWriter.h"

namespace tidy::detail {

MappedSource::MappedSource(const std::string& path) {
    long long size = 0;
    const int fd = OpenRegularForReading(path, &size);
    size_ = static_cast<std::size_t>(size);
    // A mapping of length zero is refused by mmap, so an empty file counts as mapped with data_
    // left null; Release and the destructor test for that null.
    if (size_ == 0) {
        mapped_ = true;  // nothing to read
        ::close(fd);
        return;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    // With size_ back at 0 and data_ null, Bytes() is empty and the destructor unmaps nothing.
    if (p == MAP_FAILED) {
        size_ = 0;
        return;  // Mapped() is false: read it another way
    }
    ::madvise(p, size_, MADV_SEQUENTIAL);
    data_ = static_cast<const char*>(p);
    mapped_ = true;
}

MappedSource::~MappedSource() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
}

void MappedSource::Release(std::size_t upto) noexcept {
    if (!data_) return;
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to a whole page, so the page still being walked stays: with pages of 4096
    // bytes, an `upto` of 10000 gives 8192. An `upto` that reaches no further page does nothing.
    const std::size_t end = upto / page * page;
    if (end > released_) {
        ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}

// The run's bytes already hold their line ends, so they go out unchanged.
void RunWriter::WriteRun() { writer_->Write(std::string_view(runBegin_, static_cast<std::size_t>(runEnd_ - runBegin_))); }

void RunWriter::WriteLine(std::string_view line) { writer_->WriteLine(line); }

}  // namespace tidy::detail
