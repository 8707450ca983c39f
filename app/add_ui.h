// What adding files and making new archives ask of the user interface: the New Archive save
// dialog, the Add dialog with its option panel, the Password dialog, and the writers' replace
// and duplicate-name questions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/options.h"

namespace orvix::app {

// "A&ction:": add new files and replace entries (asking), freshen entries whose files are
// newer, update (add new files, replace entries whose files are newer, without asking), move
// the files into the archive.
enum class TAddAction : uint8_t { kAdd, kFreshen, kUpdate, kMove };
// "C&ompression:".
enum class TAddLevel : uint8_t { kMaximum, kNormal, kMinimum, kNone };

struct TAddOptions {
  TAddAction action = TAddAction::kAdd;
  TAddLevel level = TAddLevel::kMaximum;
  TCompressMethod method = cmDeflate;  // ZIP and JAR: deflate, bzip2, lzma, zstd
  TEncryption encryption = enZipCrypto;
  bool full_paths = false;  // "&Save full path info": the whole path without the leading "/"
  bool recurse = false;     // "&Include subfolders": wildcards also match in subfolders
};

// What happens to the session password when the dialog closes with OK.
enum class TPasswordChange : uint8_t { kKeep, kSet, kClear };

struct TAddRequest {
  bool new_archive = false;
  std::string archive;       // the archive the files go to, shown in the dialog
  std::string start_folder;  // where the file chooser starts
  std::vector<std::string> files;  // dropped files and folders, listed already
  bool single_file = false;        // the writer holds one file (GZIP)
  bool move_allowed = true;
  bool freshen_allowed = true;     // an existing archive: freshen and update make sense
  bool compression_allowed = true; // the writer knows compression levels
  bool methods_allowed = false;    // ZIP and JAR: the method and encryption choices
  bool password_allowed = false;   // the type can carry a password
  bool password_set = false;       // a session password is set (never shown)
};

struct TAddChoice {
  // Files and folders (absolute), and wildcard patterns ("/folder/*.txt").
  std::vector<std::string> files;
  TAddOptions options;
  TPasswordChange password = TPasswordChange::kKeep;
  std::string new_password;  // with kSet: typed twice, both the same
};

enum class TReplaceAnswer : uint8_t { kYes, kNo, kYesToAll, kNoToAll };
enum class TDuplicateAnswer : uint8_t { kRename, kSkip, kSkipAll };

class TAddUi {
 public:
  virtual ~TAddUi() = default;

  // The "New Archive" save dialog starting in folder (it asks before choosing an existing
  // file); false on Cancel.
  virtual bool ChooseNewArchive(const std::string& start_folder, std::string& file) = 0;
  // The Add dialog; false on Cancel.
  virtual bool AskAddFiles(const TAddRequest& request, TAddChoice& choice) = 0;
  // The Password dialog: password_set says whether one is set (it is never shown); false on
  // Cancel.
  virtual bool EditPassword(bool password_set, TPasswordChange& change, std::string& password) = 0;
  // "Do you want to replace this file ..." with Yes, No, No to All, Yes to All; a closed box
  // answers No.
  virtual TReplaceAnswer AskReplace(const std::string& text) = 0;
  // The "Duplicate File" dialog: name comes pre-filled with the entry's name; a closed dialog
  // answers Skip.
  virtual TDuplicateAnswer AskDuplicateName(const std::string& entry, std::string& name) = 0;
};

}  // namespace orvix::app
