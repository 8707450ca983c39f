#include <gtest/gtest.h>

#include <optional>

#include "engine/core/format_table.h"
#include "engine/formats/format_list.h"

namespace orvix {
namespace {

// A new archive's name picks its writer by the longest ending, whatever its letter case; endings
// that only look alike (".z" inside ".zip", ".gz" inside ".tar.gz") never win over the real one.
TEST(NewArchiveNames, NameToWritableType) {
  const struct {
    const char* name;
    std::optional<TNewArchiveKind> kind;
  } cases[] = {
      {"x.zip", TNewArchiveKind{atZip}},
      {"/a/B.ZIP", TNewArchiveKind{atZip}},
      {"lib.jar", TNewArchiveKind{atJar}},
      {"old.lzh", TNewArchiveKind{atLzh}},
      {"old.Lha", TNewArchiveKind{atLha}},
      {"src.tar", TNewArchiveKind{atTar}},
      {"src.tgz", TNewArchiveKind{atTar, true}},
      {"src.Tar.GZ", TNewArchiveKind{atTar, true}},
      {"notes.txt.gz", TNewArchiveKind{atGZip}},
      {"setup.cab", TNewArchiveKind{atCab}},
      {"x.z", std::nullopt},
      {"x.7z", std::nullopt},
      {"x.rar", std::nullopt},
      {"zip", std::nullopt},
      {"backups/.zip", std::nullopt},
      {"folder.zip/inner", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AllFormats().NewArchiveKind(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace orvix
