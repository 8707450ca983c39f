#include "engine/formats/cab/cab_mspack_io.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/stream32.h"
#include "platform/file.h"

namespace orvix::cab {
namespace {

// What our mspack_file handles are; libmspack only passes them back.
struct CabFile {
  CabIo* io = nullptr;
  bool sink = false;
  platform::File file;
  int64_t size = 0;
  int64_t position = 0;
};

CabFile* FileOf(mspack_file* f) {
  return reinterpret_cast<CabFile*>(f);
}

mspack_file* Handle(CabFile* f) {
  return reinterpret_cast<mspack_file*>(f);
}

CabIo* IoOf(mspack_system* self) {
  return reinterpret_cast<CabIo*>(self);
}

mspack_file* Open(mspack_system* self, const char* filename, int mode) {
  CabIo* io = IoOf(self);
  if (std::strcmp(filename, kCabSinkName) == 0) {
    if (mode != MSPACK_SYS_OPEN_WRITE || !io->sink) return nullptr;
    auto* f = new (std::nothrow) CabFile;
    if (!f) return nullptr;
    f->io = io;
    f->sink = true;
    return Handle(f);
  }
  // Nothing but the sink is ever written.
  if (mode != MSPACK_SYS_OPEN_READ) return nullptr;
  platform::File file = platform::File::OpenRead(filename);
  if (!file.IsOpen()) return nullptr;
  const int64_t size = file.Size();
  if (size < 0) return nullptr;
  auto* f = new (std::nothrow) CabFile;
  if (!f) return nullptr;
  f->io = io;
  f->file = std::move(file);
  f->size = size;
  return Handle(f);
}

void Close(mspack_file* handle) {
  delete FileOf(handle);
}

int Read(mspack_file* handle, void* buffer, int bytes) {
  CabFile* f = FileOf(handle);
  if (f->sink || bytes < 0) return -1;
  const int64_t n = f->file.ReadAt(f->position, buffer, static_cast<std::size_t>(bytes));
  if (n < 0) return -1;
  f->position += n;
  return static_cast<int>(n);
}

int Write(mspack_file* handle, void* buffer, int bytes) {
  CabFile* f = FileOf(handle);
  if (!f->sink || bytes < 0) return -1;
  CabIo* io = f->io;
  // Nothing may be thrown through the library's frames.
  try {
    if (io->sink->Write(buffer, bytes) != bytes) {
      io->sink_failed = true;
      return -1;
    }
  } catch (...) {
    io->sink_failed = true;
    return -1;
  }
  io->sink_crc.Update(buffer, static_cast<std::size_t>(bytes));
  io->sink_bytes += bytes;
  return bytes;
}

int Seek(mspack_file* handle, off_t offset, int mode) {
  CabFile* f = FileOf(handle);
  if (f->sink) return -1;
  int64_t base = 0;
  switch (mode) {
    case MSPACK_SYS_SEEK_START:
      break;
    case MSPACK_SYS_SEEK_CUR:
      base = f->position;
      break;
    case MSPACK_SYS_SEEK_END:
      base = f->size;
      break;
    default:
      return -1;
  }
  const int64_t to = base + static_cast<int64_t>(offset);
  if (to < 0 || to > f->size) return -1;
  f->position = to;
  return 0;
}

off_t Tell(mspack_file* handle) {
  CabFile* f = FileOf(handle);
  return f->sink ? static_cast<off_t>(f->io->sink_bytes) : static_cast<off_t>(f->position);
}

// The library's diagnostics: the run reports failures from the status codes instead.
void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes) {
  return std::malloc(bytes);
}

void Free(void* p) {
  std::free(p);
}

void Copy(void* src, void* dest, size_t bytes) {
  std::memmove(dest, src, bytes);
}

}  // namespace

CabIo::CabIo() : system{Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr} {}

}  // namespace orvix::cab
