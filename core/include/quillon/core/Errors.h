#pragma once
// Errors raised by line lists and file operations. Each carries the message
// the user sees; file errors also keep the path and the system's reason.
#include <stdexcept>
#include <string>

// Index, sorted-mode and duplicate errors of a line list.
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long operation stopped because its caller asked it to.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

// Base of the file errors: what() is the full message, Path() the absolute
// path it concerns, Reason() the system's text for the failure.
class EFileError : public std::runtime_error {
public:
    EFileError(std::string message, std::string path, std::string reason, int code)
        : std::runtime_error(std::move(message)), path_(std::move(path)),
          reason_(std::move(reason)), code_(code) {}
    const std::string& Path() const noexcept { return path_; }
    const std::string& Reason() const noexcept { return reason_; }
    int Code() const noexcept { return code_; }  // errno value, 0 when none

private:
    std::string path_;
    std::string reason_;
    int code_;
};

// A stream's name where a file error would give a path: "standard input",
// "standard output". It is used as it stands, never made absolute.
struct StreamName {
    std::string text;
};

// "Cannot open file "%s". %s"
class EFOpenError : public EFileError {
public:
    EFOpenError(const std::string& path, int code);
    EFOpenError(const std::string& path, const std::string& reason);
};

// "Cannot create file "%s". %s"
class EFCreateError : public EFileError {
public:
    EFCreateError(const std::string& path, int code);
    EFCreateError(const std::string& path, const std::string& reason);
};

// "Cannot read file "%s". %s": reading failed after the file was opened
// (an I/O error, or a file that shrank while it was read).
class EReadError : public EFileError {
public:
    EReadError(const std::string& path, int code);
    EReadError(const std::string& path, const std::string& reason);
    EReadError(const StreamName& name, int code);
    EReadError(const StreamName& name, const std::string& reason);
};

// "Stream write error"; Path() and Reason() tell which file and why.
class EWriteError : public EFileError {
public:
    EWriteError(const std::string& path, int code);
    EWriteError(const std::string& path, const std::string& reason, int code);
    EWriteError(const StreamName& name, int code);
};

// The system's text for an errno value.
std::string SystemReason(int code);
