#include "engine/core/component_base.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/class_tree.h"
#include "engine/core/errors.h"
#include "platform/temp_files.h"
#include "engine/formats/format_list.h"
#include "engine/zip/zip_facts.h"
#include "tests/support/zip_builder.h"

namespace orvix {
namespace {

// Records every OnError call.
struct ErrorLog {
  std::vector<int> codes;
  std::vector<std::string> extended;
  void Attach(TZipCommon& c) {
    c.OnError = [this](TComponent&, const std::string&, const std::string& ext, const std::string&,
                       int code) {
      codes.push_back(code);
      extended.push_back(ext);
    };
  }
};

TEST(ZipCommon, ConstructorsSetTheirDefaults) {
  TZezAV reader(AllFormats());
  EXPECT_EQ(reader.ZipCmntBufSize(), 32000);
  EXPECT_TRUE(reader.RecurseDirs());
  EXPECT_FALSE(reader.ShowEmptyDirs());
  EXPECT_TRUE(reader.TranslateOemChar());
  EXPECT_EQ(reader.ArcType(), atNA);
  EXPECT_EQ(reader.OffsetStart(), -1);
  EXPECT_EQ(reader.Attributes(), (TFileAttrs{fsZeroAttr, fsReadOnly, fsArchive, fsCompressed, fsEncrypted}));

  TCompBase writer(AllFormats());
  EXPECT_TRUE(writer.RecurseDirs());
  EXPECT_EQ(writer.CompressionMethod(), cmTempFile);
  EXPECT_EQ(writer.DeflateType(), dtDeflateN);
  EXPECT_EQ(writer.StoredDirNames(), sdRelative);
  EXPECT_EQ(writer.DeleteOptions(), doAllowUndo);

  TUnBase extractor(AllFormats());
  EXPECT_TRUE(extractor.RestoreFileAttr());
  EXPECT_TRUE(extractor.UseStoredDirs());
  EXPECT_EQ(extractor.PasswordAttempts(), 3);
  EXPECT_EQ(extractor.OverwriteMode(), omOverwrite);
}

TEST(ZipCommon, CommentBufferSizeIsClamped) {
  TZezAV reader(AllFormats());
  for (auto [set, expected] :
       {std::pair{100000, 32767}, {10, 2000}, {-5, 2000}, {4096, 4096}, {32767, 32767}}) {
    reader.SetZipCmntBufSize(set);
    EXPECT_EQ(reader.ZipCmntBufSize(), expected) << set;
  }
}

TEST(ErrorModel, RaiseErrorReportsThenThrowsTheChosenClass) {
  TZezAV c(AllFormats());
  ErrorLog log;
  log.Attach(c);
  try {
    c.RaiseError<EFOpenError>("a.zip", kMsgErrorOpeningFile);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Code(), kMsgErrorOpeningFile);
    EXPECT_STREQ(e.what(), "Error opening file");
  }
  EXPECT_EQ(log.codes, (std::vector<int>{kMsgErrorOpeningFile}));

  c.ReportError("a.zip", "", kMsgCrcFailed);
  EXPECT_EQ(log.codes.back(), kMsgCrcFailed);
}

TEST(ErrorModel, MissingEventRaisesWithItsName) {
  TZezAV c(AllFormats());
  ErrorLog log;
  log.Attach(c);
  EXPECT_THROW(c.RequireEvent(c.OnRead, "OnRead"), E_RAISE);
  EXPECT_EQ(log.codes, (std::vector<int>{kMsgRequiredEventNotAssigned}));
  EXPECT_EQ(log.extended, (std::vector<std::string>{"OnRead"}));
}

TEST(ErrorModel, CancelInOnErrorEndsTheRunQuietly) {
  TZezAV c(AllFormats());
  std::vector<int> codes;
  int deactivated = 0;
  // This handler sets Cancel on every error, including the "User canceled" report that setting
  // Cancel makes: it must be called once for that, not recurse without end.
  c.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    codes.push_back(code);
    c.SetCancel(true);
  };
  c.OnDeactivate = [&](TComponent&) { ++deactivated; };
  bool after_raise = false;
  bool finished = c.Run([&] {
    c.RaiseError<E_RAISE>("a.zip", kMsgWriteError);
    after_raise = true;
  });
  EXPECT_FALSE(finished);
  EXPECT_FALSE(after_raise);
  EXPECT_EQ(codes, (std::vector<int>{kMsgWriteError, kMsgUserCanceled}));
  EXPECT_EQ(deactivated, 1);

  // While Cancel is set every report says "User canceled"; the next run starts clean.
  c.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    codes.push_back(code);
  };
  c.SetCancel(true);
  c.ReportError("a.zip", "", kMsgCrcFailed);
  EXPECT_EQ(codes.back(), kMsgUserCanceled);
  c.Run([&] { EXPECT_FALSE(c.Cancel()); });
}

TEST(ErrorModel, SettingCancelReportsOnce) {
  TZezAV c(AllFormats());
  ErrorLog log;
  log.Attach(c);
  c.SetCancel(true);
  c.SetCancel(true);
  EXPECT_EQ(log.codes, (std::vector<int>{kMsgUserCanceled}));
  c.SetCancel(false);
  EXPECT_EQ(log.codes.size(), 1u);
}

TEST(ErrorModel, WriteFailures) {
  TCompBase c(AllFormats());
  c.Counters().processed = 4;
  try {
    c.CheckWrite("out.zip", 100, 0, ENOSPC);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Code(), kMsgDiskFull);
  }
  EXPECT_EQ(c.Counters().processed, 0);

  c.Counters().processed = 4;
  try {
    c.CheckWrite("out.zip", 100, 60, 0);
    FAIL();
  } catch (const EWriteError&) {
    FAIL() << "a short write is not a full disk";
  } catch (const E_RAISE& e) {
    EXPECT_EQ(e.Code(), kMsgWriteError);
  }
  EXPECT_EQ(c.Counters().processed, 3);

  c.Counters().processed = 0;
  EXPECT_THROW(c.CheckWrite("out.zip", 100, 60, EIO), E_RAISE);
  EXPECT_EQ(c.Counters().processed, 0);
  EXPECT_NO_THROW(c.CheckWrite("out.zip", 100, 100, 0));
}

TEST(Runs, BracketEveryExitAndLeaveErrorHandlersOutOfTheTime) {
  int64_t now_ms = 1000;
  TZezAV c(AllFormats());
  c.Timer() = TEngineTimer([&] { return now_ms; });
  std::vector<std::string> events;
  float elapsed = -1;
  c.OnActivate = [&](TComponent&) { events.push_back("activate"); };
  c.OnDeactivate = [&](TComponent&) { events.push_back("deactivate"); };
  c.OnElapsedTime = [&](TComponent&, float s) {
    events.push_back("elapsed");
    elapsed = s;
  };
  c.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int) {
    now_ms += 60000;  // a person reads the message for a minute
  };

  c.Counters().processed = 9;
  EXPECT_TRUE(c.Run([&] {
    EXPECT_EQ(c.Counters().processed, 0);
    now_ms += 1500;
    c.ReportError("a.zip", "", kMsgCrcFailed);
    now_ms += 500;
  }));
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "elapsed"}));
  EXPECT_FLOAT_EQ(elapsed, 2.0f);

  events.clear();
  EXPECT_THROW(c.Run([&] {
    now_ms += 250;
    c.RaiseError<EReadError>("a.zip", kMsgBadFileHeader);
  }),
               EReadError);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "elapsed"}));
  EXPECT_FLOAT_EQ(elapsed, 0.25f);

  // Without OnElapsedTime the timer does not run.
  c.OnElapsedTime = nullptr;
  c.Run([] {});
  EXPECT_FALSE(c.Timer().Running());
}

TEST(Runs, ProgressPumpsBeforeReporting) {
  TZezAV c(AllFormats());
  std::vector<std::string> calls;
  c.SetProgressHook([&] { calls.push_back("pump"); });
  c.OnProgress = [&](TComponent&, uint8_t by_file, uint8_t by_archive) {
    calls.push_back(std::to_string(by_file) + "/" + std::to_string(by_archive));
  };
  c.Run([&] {
    c.SetRunTotal(1000);
    c.BeginEntryProgress(200);
    c.DoProgress(50);
    c.DoProgress(150);
    c.BeginEntryProgress(0);
    c.DoProgress(0);
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"pump", "25/5", "pump", "100/20", "pump", "0/20"}));
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override { root_ = platform::MakeTempDir("core_test"); }
  void TearDown() override { platform::RemoveTree(root_); }
  std::string root_;
};

TEST_F(TempFolder, TempDirAsksBeforeCreating) {
  TCompBase c(AllFormats());
  std::string system_temp = platform::SystemTempDir() + "/";
  EXPECT_EQ(c.TempDir(), system_temp);

  c.SetTempDir(root_);
  EXPECT_EQ(c.TempDir(), root_ + "/");

  // No hook: the answer is No, nothing is created.
  std::string missing = root_ + "/a/b";
  c.SetTempDir(missing);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(c.TempDir(), system_temp);

  std::string asked;
  c.SetConfirmHook([&](const std::string& question) {
    asked = question;
    return true;
  });
  c.SetTempDir(missing);
  EXPECT_EQ(asked, missing + "/\r\rDirectory does not exist... Create?");
  EXPECT_TRUE(std::filesystem::is_directory(missing));
  EXPECT_EQ(c.TempDir(), missing + "/");

  // A folder removed after it was set falls back too.
  std::filesystem::remove_all(root_ + "/a");
  EXPECT_EQ(c.TempDir(), system_temp);

  std::string temp_file = c.MakeTempFileName(root_);
  EXPECT_EQ(std::filesystem::path(temp_file).parent_path(), root_);
  EXPECT_EQ(std::filesystem::path(temp_file).filename().string().substr(0, 3), "dor");
}

TEST_F(TempFolder, SettingArchiveFileDetects) {
  std::vector<uint8_t> zip = testing::ZipBuilder().Add("a.txt", "hello").Build();
  std::string path = root_ + "/sample.jar";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), zip.size());

  TZezAV reader(AllFormats());
  reader.SetArchiveFile(path);
  EXPECT_EQ(reader.ArchiveFile(), path);
  EXPECT_EQ(reader.ArcType(), atJar);
  EXPECT_EQ(reader.GetArcTypeName(), "Java JAR  ");
  EXPECT_EQ(reader.ArchiveSize(), static_cast<int64_t>(zip.size()));
  EXPECT_NE(reader.Location().FactsAs<zip::ZipFacts>(), nullptr);

  reader.SetArchiveFile(root_ + "/missing.zip");
  EXPECT_EQ(reader.ArchiveFile(), "");
  EXPECT_EQ(reader.ArcType(), atNA);
  EXPECT_EQ(reader.OffsetStart(), -1);
}

}  // namespace
}  // namespace orvix
