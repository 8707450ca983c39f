// TUnBh over archives built here byte by byte: the methods and layouts our writer does not
// make (method 1, method 2, an extra field, the first versions' encryption), a method nobody
// knows, and names that try to leave the extraction folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/codecs/lzh_encoder.h"
#include "engine/core/crc.h"
#include "engine/core/messages.h"
#include "engine/formats/blakhole/tests/blakhole_test_support.h"
#include "engine/zip/compress_stream.h"
#include "engine/zip/zip_crypto.h"
#include "tests/support/extract_run.h"
#include "tests/support/shell.h"

namespace orvix::blakhole {
namespace {

namespace fs = std::filesystem;
using namespace orvix::blakhole::testing;  // NOLINT
using orvix::testing::ContentsOf;
using orvix::testing::RunExtractor;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;

constexpr uint32_t kDosTime = 0x5A6B3C21;  // 2025-03-11 07:33:02

uint32_t CrcOf(const std::string& s) { return Crc32(s.data(), s.size()); }

// One entry: header (37), name, extra, data as given.
std::string Entry(const std::string& name, const std::string& plain, uint8_t method, const std::string& data,
                  const std::string& extra = {}, uint8_t flags = 0, uint8_t version = kVersionMadeBy) {
  BhHeader h;
  h.version_made_by = version;
  h.version_needed = kVersionNeeded;
  h.flags = flags;
  h.method = method;
  h.time = kDosTime;
  h.packed = static_cast<uint32_t>(data.size());
  h.unpacked = static_cast<uint32_t>(plain.size());
  h.crc = CrcOf(plain);
  h.attributes = 0x20;
  h.name = name;
  return BhHeaderBytes(h, extra) + data;
}

std::string Deflated(const std::string& plain) {
  const std::vector<uint8_t> d =
      zip::DeflateBuffer(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), dtDeflateN);
  return std::string(d.begin(), d.end());
}

std::string Lzh(const std::string& plain, codecs::LzhEncoderParams params) {
  std::string out;
  codecs::LzhEncoder encoder(params, [&](const uint8_t* d, std::size_t n) { out.append(reinterpret_cast<const char*>(d), n); });
  encoder.Write(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  encoder.Finish();
  return out;
}

// The first versions: the encryption header as usual, then keys started again from the password
// for the data; stored data stays in the clear.
std::string LegacyEncrypted(const std::string& plain, const std::string& data, bool encipher_data) {
  zip::ZipKeys keys;
  const zip::ZipCryptHeader header = zip::MakeHeader(keys, "pw", CrcOf(plain));
  std::string body = data;
  if (encipher_data) {
    keys.InitKeys("pw");
    keys.EncryptBuffer(reinterpret_cast<uint8_t*>(body.data()), body.size());
  }
  return std::string(header.begin(), header.end()) + body;
}

TEST(BlakHoleExtract, HandMadeEntries) {
  const std::string text = Text(20000);
  const std::string archive_bytes =
      Entry("extra.txt", "hello", kMethodStored, "hello", "12345") +
      Entry("method2.txt", text, kMethodDeflateOld, Deflated(text)) +
      Entry("fused1.txt", text, kMethodFused1, Lzh(text, {13, 14, 4})) +
      Entry("fused3-32k.txt", text, kMethodFused3, Lzh(text, {15, 16, 5})) +
      Entry("legacy.txt", text, kMethodDeflate, LegacyEncrypted(text, Deflated(text), true), {}, kFlagEncrypted, 2) +
      Entry("legacy-stored.txt", "clear", kMethodStored, LegacyEncrypted("clear", "clear", false), {}, kFlagEncrypted,
            2) +
      Entry("method5.bin", "xyz", 5, "xyz") +          // no such method
      Entry("../evil.txt", "evil", kMethodStored, "evil") +
      Entry("a/../../evil2.txt", "evil", kMethodStored, "evil") +
      Entry("/abs/ok.txt", "fine", kMethodStored, "fine");
  TempDir dir;
  const std::string archive = dir / "hand.bh";
  WriteFile(archive, archive_bytes);

  const auto r = RunExtractor(BlakHoleOnlyTable(), archive, dir / "out",
                              [](TUnBase& x) { x.SetPasswords({"pw"}); });
  EXPECT_EQ(r.type, atBh);
  EXPECT_TRUE(r.Reported(kMsgUnsupportedMethod)) << r.Codes();
  EXPECT_TRUE(r.Reported(kMsgInvalidFileName)) << r.Codes();
  EXPECT_EQ(r.failed, 1) << r.Codes();
  EXPECT_EQ(r.skipped, 2) << r.Codes();
  EXPECT_EQ(ContentsOf(dir / "out"), (std::map<std::string, std::string>{{"abs/", ""},
                                                                          {"abs/ok.txt", "fine"},
                                                                          {"extra.txt", "hello"},
                                                                          {"fused1.txt", text},
                                                                          {"fused3-32k.txt", text},
                                                                          {"legacy-stored.txt", "clear"},
                                                                          {"legacy.txt", text},
                                                                          {"method2.txt", text}}));
  // Nothing beside the extraction folder.
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir.path())) beside.insert(e.path().filename().string());
  EXPECT_EQ(beside, (std::set<std::string>{"hand.bh", "out"}));
}

}  // namespace
}  // namespace orvix::blakhole
