// libarchive opened over the whole volume chain of a RAR archive. It reads the volumes through
// callbacks of ours, each volume its own client data, so the first volume starts where the
// archive does (behind a self-extractor's program) and nothing is shared between runs.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace orvix::rar {

class RarLibrary {
 public:
  // volumes in order; the first one is read from first_start on.
  RarLibrary(const std::vector<std::string>& volumes, int64_t first_start);
  ~RarLibrary();
  RarLibrary(const RarLibrary&) = delete;
  RarLibrary& operator=(const RarLibrary&) = delete;

  bool IsOpen() const { return open_; }
  // The next header: ARCHIVE_OK (or WARN) with entry set, ARCHIVE_EOF at the end, or a failure.
  int NextHeader(archive_entry*& entry);
  // Up to count bytes of the current entry's data: 0 at its end, negative on a failure.
  int64_t ReadData(void* buffer, int64_t count);
  // After a failure: ARCHIVE_FATAL means nothing more can be read.
  bool Fatal() const { return fatal_; }
  std::string ErrorText() const;
  // Whether the archive is a RAR 5 one (known after the first header).
  bool IsRar5() const;

  struct Volume {
    std::string path;
    int64_t start = 0;
    platform::File file;
    int64_t size = 0;
    int64_t position = 0;
    std::vector<unsigned char> buffer;
  };

 private:
  archive* archive_ = nullptr;
  std::vector<std::unique_ptr<Volume>> volumes_;
  bool open_ = false;
  bool fatal_ = false;
};

// The message code for a libarchive status (WARN, FAILED, FATAL) met while decoding.
int RarLibraryErrorCode(int status);

}  // namespace orvix::rar
