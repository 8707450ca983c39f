// Reads and writes that loop over short transfers and EINTR, on plain file descriptors.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>

namespace orvix::platform {

// Reads up to size bytes at offset; returns the bytes read (fewer only at end of file) or -1
// with errno set.
int64_t PreadFully(int fd, void* buffer, std::size_t size, int64_t offset);

// Reads up to size bytes from the current position; same result as PreadFully.
int64_t ReadFully(int fd, void* buffer, std::size_t size);

// Writes all size bytes; returns size, or -1 with errno set (ENOSPC, EDQUOT, EIO...).
int64_t WriteFully(int fd, const void* buffer, std::size_t size);

}  // namespace orvix::platform
