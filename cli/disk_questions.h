// The questions of a ZIP set spanned over removable disks, asked on the terminal: insert the
// disk (an empty answer) or type the folder that holds it. Without a terminal the disks are
// looked for as the files a copied set has beside the archive (set.z01, set.z02, ...; the
// archive itself is the last disk); a disk found nowhere stops the run with its name.
#pragma once

#include <ostream>
#include <string>

#include "engine/core/extractor_base.h"

namespace orvix::cli {

void AnswerDiskQuestions(TUnBase& extractor, const std::string& archive, bool interactive, std::ostream& err);

}  // namespace orvix::cli
