#pragma once
// Opening a file for reading without ever blocking on a FIFO or device:
// only regular files are accepted.
#include <string>

// Returns the descriptor; throws EFOpenError with the system's reason.
int OpenRegularForReading(const std::string& path, long long* size);
