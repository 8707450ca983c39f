// What the test and convert commands share about reading an archive: the password options and
// the terminal questions for passwords and further volumes.
#pragma once

#include <string>

#include "cli/cli.h"

namespace orvix {
class TZipCommon;
}

namespace orvix::cli {

// The password given with -p, or the first line of --password-file; false (said on io.err)
// when the file cannot be read.
bool PasswordFromOptions(const std::string& given, const std::string& file, std::string& password, Io io);

// A missing password is asked on a terminal (and refused elsewhere); further volumes are the
// files beside the archive, a missing one is said on io.err.
void WireReadQuestions(TZipCommon& component, Io io);

}  // namespace orvix::cli
