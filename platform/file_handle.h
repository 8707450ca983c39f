// Files the engine's streams write: opening with an access mode and the operations on the open
// descriptor (seek, size, truncate, flush, close). Reads and writes are in io_loop.h.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::platform {

enum class FileAccess : uint8_t {
  CreateReadWrite,  // create or truncate, read and write
  ReadOnly,         // existing file
  WriteOnly,        // existing file
  ReadWrite,        // existing file
};

// Opens path with close-on-exec, trying again when a signal interrupts the open. A created file
// gets mode 0666 less the umask (NewFileMode()). Returns the descriptor, or -1 with errno set.
int OpenFile(const std::string& path, FileAccess access);

// The permission bits a file created by OpenFile gets. The umask is read from /proc, not
// changed and restored: changing it would race with any other thread creating files.
uint32_t NewFileMode();

enum class SeekFrom : uint8_t { Begin, Current, End };

// Moves the file position; returns the new position, or -1 with errno set.
int64_t SeekFile(int fd, int64_t offset, SeekFrom from);

// The file's size in bytes, or -1 with errno set.
int64_t FileSizeOf(int fd);

// Cuts or extends the file to size bytes; false with errno set on failure. The position stays.
bool TruncateFile(int fd, int64_t size);

// Flushes the file's data and size to the device; false with errno set on failure.
bool SyncFile(int fd);

// Closes fd. Linux releases the descriptor even when close reports an error (a failed delayed
// write, or EINTR), so it must never be closed again; false with errno set in that case.
bool CloseFile(int fd);

}  // namespace orvix::platform
