// Archives made by `zip -P` carry random encryption headers, and the traditional cipher checks
// a password against one byte of each: a wrong password passes that check for about one entry
// in 256. Tests that expect a wrong password to be refused make their archive until it is.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/shell.h"

namespace orvix::testing {

// Whether every encrypted entry of the ZIP archive zip refuses password at its check byte
// (Python's zipfile refuses to open such an entry).
inline bool EveryEntryRefuses(const std::filesystem::path& zip, const std::string& password) {
  return RunShell("python3 -c 'import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "for i in z.infolist():\n"
                  "    if not i.flag_bits & 1:\n"
                  "        continue\n"
                  "    try:\n"
                  "        z.open(i, pwd=sys.argv[2].encode()).close()\n"
                  "        sys.exit(1)\n"
                  "    except RuntimeError:\n"
                  "        pass' '" +
                  zip.string() + "' '" + password + "'")
             .status == 0;
}

// Runs command in dir (it makes zip, removing any old one first) until the archive refuses
// wrong for every entry; false when the command fails or fifty archives in a row did not.
inline bool MakeRefusingArchive(const std::string& command, const std::filesystem::path& dir,
                                const std::filesystem::path& zip, const std::string& wrong = "wrong") {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::filesystem::remove(zip);
    if (RunShell(command, dir).status != 0) return false;
    if (EveryEntryRefuses(zip, wrong)) return true;
  }
  return false;
}

}  // namespace orvix::testing
