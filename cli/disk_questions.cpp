#include "cli/disk_questions.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/core/display_text.h"
#include "platform/file.h"
#include "platform/terminal.h"

namespace orvix::cli {
namespace {

// "dir/set.z03" for disk 3 of "dir/set.zip".
std::string CopiedDiskName(const std::string& archive, int disk) {
  std::string base = archive;
  const std::size_t slash = base.rfind('/');
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
  char ext[16];
  std::snprintf(ext, sizeof ext, ".z%02d", disk);
  return base + ext;
}

}  // namespace

void AnswerDiskQuestions(TUnBase& extractor, const std::string& archive, bool interactive,
                         std::ostream& err) {
  // disk: 1-based, 0 for the last disk.
  auto answer = [&extractor, archive, interactive, &err, tried = std::make_shared<std::optional<int>>()](
                    int disk, bool& cancel) {
    const std::string which = disk == 0   ? "the last disk"
                              : disk == 1 ? "the first disk"
                                          : "disk " + std::to_string(disk);
    if (interactive) {
      std::optional<std::string> typed =
          platform::AskTerminal("insert " + which + " of " + EscapeControlChars(archive) +
                                    " and press Enter, or type the folder that holds it: ",
                                true);
      if (!typed) return;  // end of input: Cancel stays
      extractor.SetDiskPath(*typed);
      cancel = false;
      return;
    }
    // The same disk asked for twice was not where this answer pointed: stop there.
    if (*tried == disk) {
      err << "orvix-cli: " << EscapeControlChars(disk == 0 ? archive : CopiedDiskName(archive, disk))
          << ": missing " << which << "\n";
      return;
    }
    *tried = disk;
    const std::string copied = disk == 0 ? archive : CopiedDiskName(archive, disk);
    extractor.SetDiskPath(platform::StatPath(copied) ? copied : archive);
    cancel = false;
  };
  extractor.OnGetZipLastDisk = [answer](TComponent&, bool& cancel) { answer(0, cancel); };
  extractor.OnGetZipFirstDisk = [answer](TComponent&, bool& cancel) { answer(1, cancel); };
  extractor.OnGetZipNextDisk = [answer](TComponent&, const std::string& disk, bool& cancel) {
    answer(std::atoi(disk.c_str()), cancel);
  };
}

}  // namespace orvix::cli
