// What a family's list step sees of the directory reader's run: the archive and what detection
// found, the options that shape a listing, and where each entry goes. The step walks its
// format's headers, fills Entry() and reports it; selection, totals, events and the modes of a
// run (listing, name list, lookup) stay with the reader.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/archive_location.h"
#include "engine/core/entry_info.h"

namespace orvix {

enum class TSelectionRule : uint8_t {
  kFull,    // FileSpec, ExcludeSpec and RecurseDirs
  kSimple,  // FileSpec alone, names matched as they are
};

class TListRun {
 public:
  virtual ~TListRun() = default;

  // ---- The archive ----
  virtual const std::string& ArchiveFile() const = 0;
  virtual TArcType ArcType() const = 0;
  virtual const ArchiveLocation& Location() const = 0;
  virtual const DetectorServices& Services() const = 0;
  // What the walk learns beyond detection (a ZIP on a spanned disk, a directory found missing).
  virtual void SetArcType(TArcType type) = 0;
  virtual void SetOffsetStart(int64_t offset) = 0;
  virtual void SetHeaderTypeState(THeaderTypeState state) = 0;
  // The archive's own comment as stored, for a type that keeps one.
  virtual void SetArchiveComment(std::string /*comment*/) {}

  // ---- Options ----
  virtual bool TranslateOemChar() const = 0;
  virtual bool ShowEmptyDirs() const = 0;
  virtual bool Cancelled() const = 0;
  virtual void Cancel() = 0;

  // ---- Entries ----
  // Whether the entry name is selected.
  virtual bool Selected(const std::string& name, TSelectionRule rule) = 0;
  // Every header read, selected or not, is announced by name.
  virtual void HeaderRead(const std::string& name) = 0;
  // The record the step fills for the entry in hand; ReportEntry passes it on. offset is the
  // file position of the entry's header (the local header for ZIP).
  virtual TEntryInfo& Entry() = 0;
  virtual void ReportEntry(int64_t offset) = 0;
  virtual void Error(const std::string& file, const std::string& extended, int code) = 0;

  // ---- Questions ----
  // The directory is damaged (found says what is there): true to walk what can be read.
  virtual bool AskWalkDamagedDirectory(THeaderTypeState found) = 0;
  // Asks for the last disk of a spanned set; true once the user has put one in.
  virtual bool AskLastDisk() = 0;
  // Asks for volume number of a set, proposing a file name (OnNextVolume); the file to open,
  // or "" when the user declined or nobody answers.
  virtual std::string RequestVolume(const std::string& proposed, int number) = 0;
};

}  // namespace orvix
