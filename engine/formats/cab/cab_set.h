// A cabinet, or the set of cabinets it belongs to, opened through libmspack. The set is joined
// as far as its neighbours can be had: each previous and next cabinet is looked for beside the
// current one (its exact name first, then a name that differs only in case) and asked for
// through the caller's question, with every cabinet visited only once.
#pragma once

#include <mspack.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "engine/formats/cab/cab_mspack_io.h"

namespace orvix::cab {

class CabSet {
 public:
  // Asked for a neighbouring cabinet: the proposed path and its number in the set (from 1); the
  // path to open, or "" when it cannot be had.
  using Request = std::function<std::string(const std::string& proposed, int number)>;

  CabSet();
  ~CabSet();
  CabSet(const CabSet&) = delete;
  CabSet& operator=(const CabSet&) = delete;

  CabIo& Io() { return io_; }
  mscab_decompressor* Decompressor() { return decompressor_; }

  // Opens the cabinet at path; inside an executable the one that starts at archive_start (or
  // the first one found). False with LastError() when there is none.
  bool Open(const std::string& path, bool in_executable, int64_t archive_start);
  // Joins the previous cabinets, then the next ones, as far as they can be had.
  void JoinNeighbours(const Request& request);

  // The first cabinet of what was joined: its file list is the whole set's.
  mscabd_cabinet* First() const;
  // Whether the first cabinet continues a previous one that could not be joined: files of its
  // first folder then begin in a cabinet that is missing.
  bool MissingPrevious() const;
  // Whether the last cabinet joined names a next one that could not be had.
  bool MissingNext() const;
  int LastError() const { return decompressor_ ? decompressor_->last_error(decompressor_) : MSPACK_ERR_NOMEMORY; }

 private:
  mscabd_cabinet* OpenNeighbour(const std::string& from, const char* name, int number, const Request& request);
  const char* Keep(std::string path);

  CabIo io_;
  mscab_decompressor* decompressor_ = nullptr;
  mscabd_cabinet* opened_ = nullptr;  // what close() takes: the open() or search() result
  mscabd_cabinet* cabinet_ = nullptr;  // the cabinet chosen from it
  std::deque<std::string> paths_;      // libmspack keeps pointers to the names until close()
  std::set<std::pair<uint64_t, uint64_t>> visited_;
};

}  // namespace orvix::cab
