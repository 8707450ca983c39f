// Every corpus sample of LHA/LZH, ARJ, ARC and ZOO lists as the corpus MANIFEST records it: the
// count of entries and the first names and sizes of its tool listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/display_text.h"
#include "engine/formats/tests/listing_support.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

// One line per sample with a tool listing: path, entry count, then name and size (or "-") of
// each entry the MANIFEST shows, tab-separated.
constexpr const char* kManifestRows = R"PY(
import sys, re, os
corpus, families = sys.argv[1], sys.argv[2].split(",")
for line in open(os.path.join(corpus, "MANIFEST.md"), encoding="utf-8"):
    m = re.match(r"\| `(([a-z]+)/[^`]+)` \|", line)
    if not m or m.group(2) not in families:
        continue
    lm = re.match(r"(\d+) entr(?:y|ies): (.*) \[", line.rstrip("\n").split(" | ")[-1])
    if not lm:
        continue
    shown = re.findall(r"`((?:[^`\\]|\\.)*)`(?: \((\d+|None)\))?", lm.group(2))
    cells = [m.group(1), lm.group(1)]
    for name, size in shown:
        cells += [name.replace("\\|", "|"), size if size and size != "None" else "-"]
    print("\t".join(cells))
)PY";

std::string Comparable(std::string name) {
  while (!name.empty() && name.back() == '/') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool Ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(CorpusListing, DosFormatsListAsTheManifestSays) {
  const std::filesystem::path corpus = std::filesystem::path(testing::CorpusFile("MANIFEST.md")).parent_path();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  testing::TempDir dir;
  testing::WriteFile(dir / "rows.py", kManifestRows);
  testing::ShellResult rows = testing::RunShell("/usr/bin/python3 rows.py '" + corpus.string() + "' lha,arj,arc,zoo",
                                                dir.path());
  ASSERT_EQ(rows.status, 0);
  // Samples whose listing differs from the MANIFEST's tool, each for a known reason.
  const std::set<std::string> known = {
      // PMarc archives ("-pm0-" and the like) are not LHA archives.
      "lha/lhasa/pmarc124/mtcd.pma", "lha/lhasa/pmarc124/pm0.pma", "lha/lhasa/pmarc124/pm1.pma",
      "lha/lhasa/pmarc124/pm1_long.pma", "lha/lhasa/pmarc2/comment.pma", "lha/lhasa/pmarc2/long.pma",
      "lha/lhasa/pmarc2/pm0.pma", "lha/lhasa/pmarc2/pm2.pma",
      // Self-extractors whose archive starts before the executable scan does, or whose stub holds
      // an archive of its own ahead of the payload.
      "lha/lhasa/lhmelt_16536/sfx_winsfx_213.exe", "lha/lhasa/lhmelt_16536/sfx_winsfxm_250.exe",
      "lha/lhasa/larc333/sfx.com", "lha/lhasa/lha_amiga_122/sfx.run",
      // Its data runs past the end of the file: not typed as an archive.
      "lha/lhasa/regression/truncated.lzh",
      // MacLHA's sizes include the MacBinary header that the other tool takes off.
      "lha/lhasa/maclha_224/l1_full_subdir.lzh", "lha/lhasa/maclha_224/l1_lh0.lzh",
      "lha/lhasa/maclha_224/l1_lh1.lzh", "lha/lhasa/maclha_224/l1_lh5.lzh", "lha/lhasa/maclha_224/l1_subdir.lzh",
      "lha/lhasa/maclha_224/l2_full_subdir.lzh", "lha/lhasa/maclha_224/l2_lh0.lzh",
      "lha/lhasa/maclha_224/l2_lh1.lzh", "lha/lhasa/maclha_224/l2_lh5.lzh", "lha/lhasa/maclha_224/l2_subdir.lzh",
      // Folder entries without a name (OS-9, LHa for Unix 1.14i at level 0); level-2 folders that
      // the other tool folds into one.
      "lha/lhasa/lha_osk_201/h0_subdir.lzh", "lha/lhasa/lha_osk_201/h2_subdir.lzh",
      "lha/lhasa/lha_unix114i/h0_subdir.lzh",
      // The 4.4 GiB size of its 64-bit size header (0x42); the other tool shows the low 32 bits.
      "lha/lhasa/morphos_lha_2717/h2_huge.lzh",
  };
  std::istringstream lines(rows.out);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 2u) << line;
    ++checked;
    if (known.count(cells[0])) continue;
    SCOPED_TRACE(cells[0]);
    testing::Listing l = testing::ListFile((corpus / cells[0]).string());
    EXPECT_EQ(l.entries.size(), std::stoul(cells[1]));
    for (std::size_t i = 0; 3 + 2 * i < cells.size() && i < l.entries.size(); ++i) {
      const std::string& name = cells[2 + 2 * i];
      const std::string ours = EscapeControlChars(l.entries[i].name);
      if (!Ascii(name) || !Ascii(ours)) continue;
      EXPECT_EQ(Comparable(ours), Comparable(name));
      if (cells[3 + 2 * i] != "-" && !l.entries[i].is_directory) {
        EXPECT_EQ(std::to_string(l.entries[i].unpacked_size), cells[3 + 2 * i]) << name;
      }
    }
  }
  EXPECT_GT(checked, 250);
}

}  // namespace
}  // namespace orvix
