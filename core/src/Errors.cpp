/*
 * Builds the messages of the file errors and hands EFileError the message, the name, the reason
 * and the errno value. Paths are made absolute first, so a message still names the right file
 * wherever it is read; stream names go in unchanged.
 */
#include "quillon/core/Errors.h"

#include <cstring>

#include "quillon/core/PathUtil.h"

// 0 stands for "no errno value"; strerror would call it a success.
std::string SystemReason(int code) {
    return code == 0 ? std::string("Unknown error") : std::string(std::strerror(code));
}

namespace {
// Gives, for instance: Cannot open file "/data/a.txt". No such file or directory
std::string Quoted(const char* head, const std::string& path, const std::string& reason) {
    std::string m(head);
    m += " \"";
    m += path;
    m += "\". ";
    m += reason;
    return m;
}
}  // namespace

EFOpenError::EFOpenError(const std::string& path, int code)
    : EFileError(Quoted("Cannot open file", AbsolutePath(path), SystemReason(code)), AbsolutePath(path),
                 SystemReason(code), code) {}

// A reason in words has no errno value behind it, so the code is 0.
EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EFileError(Quoted("Cannot open file", AbsolutePath(path), reason), AbsolutePath(path), reason, 0) {}

EFCreateError::EFCreateError(const std::string& path, int code)
    : EFileError(Quoted("Cannot create file", AbsolutePath(path), SystemReason(code)), AbsolutePath(path),
                 SystemReason(code), code) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EFileError(Quoted("Cannot create file", AbsolutePath(path), reason), AbsolutePath(path), reason, 0) {}

EReadError::EReadError(const std::string& path, int code)
    : EFileError(Quoted("Cannot read file", AbsolutePath(path), SystemReason(code)), AbsolutePath(path),
                 SystemReason(code), code) {}

EReadError::EReadError(const std::string& path, const std::string& reason)
    : EFileError(Quoted("Cannot read file", AbsolutePath(path), reason), AbsolutePath(path), reason, 0) {}

// The name of a stream is no path, so AbsolutePath is left out.
EReadError::EReadError(const StreamName& name, int code)
    : EFileError(Quoted("Cannot read file", name.text, SystemReason(code)), name.text, SystemReason(code), code) {}

EReadError::EReadError(const StreamName& name, const std::string& reason)
    : EFileError(Quoted("Cannot read file", name.text, reason), name.text, reason, 0) {}

// The message of a write error is fixed: the name and the reason travel only in the fields beside
// it.
EWriteError::EWriteError(const StreamName& name, int code)
    : EFileError("Stream write error", name.text, SystemReason(code), code) {}

EWriteError::EWriteError(const std::string& path, int code)
    : EFileError("Stream write error", AbsolutePath(path), SystemReason(code), code) {}

// Takes both, so that a reason in words does not cost the caller the errno value.
EWriteError::EWriteError(const std::string& path, const std::string& reason, int code)
    : EFileError("Stream write error", AbsolutePath(path), reason, code) {}
