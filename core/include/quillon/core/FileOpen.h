#pragma once
// Opening a file for reading without ever blocking on a FIFO or device:
// only regular files are accepted.
#include <string>

#include "quillon/core/FileDescriptor.h"

// The owned descriptor; `size` receives the file's size. Throws EFOpenError
// with the system's reason.
TFd OpenRegularForReading(const std::string& path);
TFd OpenRegularForReading(const std::string& path, long long& size);

