// The Extract dialog, the overwrite question and opening a folder in the file manager, as the
// extract flow asks for them.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::app {

// Which entries the Extract dialog's "Files to extract" names.
enum class TExtractScope : uint8_t {
  kSelected,  // the selected rows
  kShown,     // every row the list shows now (the filter and the tree's folder applied)
  kWhole,     // every entry of the archive, in every folder
};

// What an existing file with the entry's name is met with.
enum class TOverwriteChoice : uint8_t { kConfirm, kAlways, kNever };

struct TExtractOptions {
  std::string destination;  // as typed: absolute, relative to the working folder, or "~/..."
  TExtractScope scope = TExtractScope::kWhole;
  TOverwriteChoice overwrite = TOverwriteChoice::kConfirm;
  bool use_stored_dirs = true;
  bool open_folder = false;
};

// What the dialog offers: "Selected files" only with selected rows, "Files shown in the list"
// only with rows.
struct TExtractChoices {
  int selected_rows = 0;
  int shown_rows = 0;
  std::string working_folder;  // where a relative destination starts, and where Browse opens
};

// One side of the overwrite question: a file's path (or the entry's name), its size (-1 when
// unknown) and its date as shown.
struct TFileFacts {
  std::string name;
  int64_t size = -1;
  std::string date;
};

enum class TOverwriteAnswer : uint8_t { kYes, kYesToAll, kNo, kNoToAll, kRename, kCancel };

class TExtractUi {
 public:
  virtual ~TExtractUi() = default;

  // The Extract dialog, starting from options; false on Cancel (and when the dialog is closed).
  virtual bool AskExtractOptions(const TExtractChoices& choices, TExtractOptions& options) = 0;
  // "Confirm File Overwrite": existing is the file on disk, incoming the entry. A closed dialog
  // answers kNo.
  virtual TOverwriteAnswer AskOverwrite(const TFileFacts& existing, const TFileFacts& incoming) = 0;
  // Shows folder in the desktop's file manager.
  virtual void OpenFolder(const std::string& folder) = 0;
};

}  // namespace orvix::app
