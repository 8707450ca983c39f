// What opening an archive asks of the user interface: the Open dialog, the wait window of an
// archive given at start, and the desktop's recent documents.
#pragma once

#include <string>

namespace orvix::app {

class TOpenUi {
 public:
  virtual ~TOpenUi() = default;

  // The open dialog ("Open Archive ..."), starting in folder; false on Cancel.
  virtual bool ChooseArchive(const std::string& start_folder, std::string& file) = 0;
  // The small "Please Wait ..." window naming file while it opens, or closed again.
  virtual void ShowPleaseWait(bool show, const std::string& file) = 0;
  // Tells the desktop that file was opened (its recent-documents list).
  virtual void AddRecentDocument(const std::string& file) = 0;
};

}  // namespace orvix::app
