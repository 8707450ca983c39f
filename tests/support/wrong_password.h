// Archives made by `zip -P` carry random encryption headers, and the traditional cipher checks
// a password against one byte of each: a wrong password passes that check for about one entry
// in 256. Tests that expect a wrong password to be refused, or the right one to be asked for,
// make their archive until it is.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/shell.h"

namespace orvix::testing {

// Whether every encrypted entry of the ZIP archive zip refuses password at its check byte.
// The check is made here, not through Python's zipfile, which takes an empty password for
// none at all.
inline bool EveryEntryRefuses(const std::filesystem::path& zip, const std::string& password) {
  return RunShell("python3 -c 'import sys, zipfile, zlib, struct\n"
                  "M = 0xFFFFFFFF\n"
                  "def crc(k, b): return zlib.crc32(bytes([b]), k ^ M) ^ M\n"
                  "def update(k, b):\n"
                  "    k0 = crc(k[0], b)\n"
                  "    k1 = ((k[1] + (k0 & 0xFF)) * 134775813 + 1) & M\n"
                  "    return (k0, k1, crc(k[2], k1 >> 24))\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "raw = open(sys.argv[1], \"rb\").read()\n"
                  "for i in z.infolist():\n"
                  "    if not i.flag_bits & 1:\n"
                  "        continue\n"
                  "    k = (0x12345678, 0x23456789, 0x34567890)\n"
                  "    for b in sys.argv[2].encode():\n"
                  "        k = update(k, b)\n"
                  "    n, m = struct.unpack(\"<HH\", raw[i.header_offset + 26:i.header_offset + 30])\n"
                  "    at = i.header_offset + 30 + n + m\n"
                  "    for c in raw[at:at + 12]:\n"
                  "        t = (k[2] | 2) & 0xFFFF\n"
                  "        p = c ^ ((t * (t ^ 1)) >> 8) & 0xFF\n"
                  "        k = update(k, p)\n"
                  "    check = (i._raw_time >> 8) if i.flag_bits & 8 else (i.CRC >> 24)\n"
                  "    if p == check & 0xFF:\n"
                  "        sys.exit(1)' '" +
                  zip.string() + "' '" + password + "'")
             .status == 0;
}

// Runs command in dir (it makes zip, removing any old one first) until the archive refuses
// wrong for every entry, and the empty password too: an extractor with no password set tries
// that one first. False when the command fails or fifty archives in a row did not.
inline bool MakeRefusingArchive(const std::string& command, const std::filesystem::path& dir,
                                const std::filesystem::path& zip, const std::string& wrong = "wrong") {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::filesystem::remove(zip);
    if (RunShell(command, dir).status != 0) return false;
    if (EveryEntryRefuses(zip, wrong) && EveryEntryRefuses(zip, "")) return true;
  }
  return false;
}

}  // namespace orvix::testing
