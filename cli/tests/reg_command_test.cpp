#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"

namespace orvix::cli {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunCli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = Run(args, Io{out, err});
  return {status, out.str(), err.str()};
}

// Moves the user's settings to another store through a file, as a user would.
TEST(RegCommand, ExportedSettingsImportIntoAnotherStore) {
  char pattern[] = "/tmp/orvix_cli_reg_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const char* saved = getenv("ORVIX_REGISTRY_DIR");
  const std::string saved_value = saved ? saved : "";

  setenv("ORVIX_REGISTRY_DIR", (root + "/a").c_str(), 1);
  const std::string file = root + "/settings.reg";
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvix\\View]\n"
                         "\"ColCRC\"=dword:00000001\n\"FileListFont\"=\"0|-11|Sans|0|96|8|nnnn\"\n\n";
  EXPECT_EQ(RunCli({"reg", "import", file}).status, kExitOk);
  const Outcome exported = RunCli({"reg", "export", "\\Software\\Orvix"});
  EXPECT_EQ(exported.status, kExitOk) << exported.err;
  std::ofstream(file, std::ios::trunc) << exported.out;

  setenv("ORVIX_REGISTRY_DIR", (root + "/b").c_str(), 1);
  EXPECT_EQ(RunCli({"reg", "import", file}).status, kExitOk);
  EXPECT_EQ(RunCli({"reg", "export", "Software\\Orvix"}).out, exported.out);
  EXPECT_EQ(RunCli({"reg", "export", "--machine"}).out, "REGEDIT4\n\n");

  const Outcome missing = RunCli({"reg", "export", "Software\\Nothing"});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_NE(missing.err.find("no key"), std::string::npos);
  std::ofstream(file, std::ios::trunc) << "REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:xyz\n";
  const Outcome bad = RunCli({"reg", "import", file});
  EXPECT_EQ(bad.status, kExitFailure);
  EXPECT_NE(bad.err.find(file + ":3:"), std::string::npos) << bad.err;
  EXPECT_EQ(RunCli({"reg", "frobnicate"}).status, kExitFailure);

  if (saved)
    setenv("ORVIX_REGISTRY_DIR", saved_value.c_str(), 1);
  else
    unsetenv("ORVIX_REGISTRY_DIR");
  std::filesystem::remove_all(root);
}

// reg import read its file with an ifstream: a folder threw std::ios_failure and /dev/zero
// ran out of memory, both ending in an abort. Anything but a regular file of at most 64 MiB
// is refused with the path and the reason.
TEST(RegCommand, ImportOfAFolderDeviceFifoOrHugeFileFailsWithThePathAndReason) {
  char pattern[] = "/tmp/orvix_cli_reg_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const char* saved = getenv("ORVIX_REGISTRY_DIR");
  const std::string saved_value = saved ? saved : "";
  setenv("ORVIX_REGISTRY_DIR", (root + "/registry").c_str(), 1);

  const std::string fifo = root + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = root + "/huge.reg";  // sparse: takes no space
  std::ofstream(huge) << "REGEDIT4\n";
  std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
  const struct {
    std::string path, reason;
  } cases[] = {
      {root, "Is a directory"},
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {huge, "larger than 64 MiB"},
      {root + "/missing.reg", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunCli({"reg", "import", c.path});
    EXPECT_EQ(outcome.status, kExitFailure) << c.path;
    EXPECT_NE(outcome.err.find("\"" + c.path + "\""), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/registry"));  // refused before the settings are opened

  // A file of exactly the limit is read (and found to hold no settings past its first line).
  std::filesystem::resize_file(huge, std::uintmax_t{64} << 20);
  const Outcome at_limit = RunCli({"reg", "import", huge});
  EXPECT_EQ(at_limit.status, kExitFailure);
  EXPECT_NE(at_limit.err.find(huge + ":2:"), std::string::npos) << at_limit.err;

  if (saved)
    setenv("ORVIX_REGISTRY_DIR", saved_value.c_str(), 1);
  else
    unsetenv("ORVIX_REGISTRY_DIR");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace orvix::cli
