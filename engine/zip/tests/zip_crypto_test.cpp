#include "engine/zip/zip_crypto.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/codecs/inflate.h"
#include "engine/codecs/tests/inflate_test_support.h"
#include "engine/core/messages.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using namespace codecs;  // NOLINT
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kCrc = 0xCAFEBABE;

ZipCryptHeader HeaderFor(const std::string& password_bytes, uint32_t crc = kCrc) {
  ZipKeys keys;
  return MakeHeader(keys, password_bytes, crc);
}

TEST(ZipCrypto, HeaderAndDataRoundTrip) {
  for (std::string password : {"", "secret", "a much longer passphrase with spaces"}) {
    SCOPED_TRACE(password);
    ZipKeys enc;
    ZipCryptHeader header = MakeHeader(enc, password, kCrc);
    std::string text = "entry data that follows the header";
    Bytes data(text.begin(), text.end());
    enc.EncryptBuffer(data.data(), data.size());
    EXPECT_NE(std::string(data.begin(), data.end()), text);

    ZipKeys dec;
    ASSERT_TRUE(CheckHeader(dec, header, 0, kCrc, password, 0));
    dec.DecryptBuffer(data.data(), data.size());
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
  }
  // Same password and CRC, fresh random bytes: the headers differ.
  EXPECT_NE(HeaderFor("secret"), HeaderFor("secret"));
}

TEST(ZipCrypto, CheckByteComesFromTheTimeWhenFlagBit3IsSet) {
  const uint32_t dos_date_time = 0x5A21'7C3Au;  // time word 0x7C3A: check byte 0x7C
  EXPECT_EQ(ZipCheckByte(0x0009, kCrc, dos_date_time), 0x7C);
  EXPECT_EQ(ZipCheckByte(0x0001, kCrc, dos_date_time), 0xCA);
  // A header made for CRC byte 0x7C passes for a bit-3 entry with that time and any CRC.
  ZipCryptHeader header = HeaderFor("pw", 0x7C000000);
  ZipKeys keys;
  EXPECT_TRUE(CheckHeader(keys, header, 0x0009, 0x12345678, "pw", dos_date_time));
  EXPECT_FALSE(CheckHeader(keys, header, 0x0001, 0x12345678, "pw", dos_date_time));
}

TEST(ZipCrypto, HeaderScramblingIsReversibleAndKeyedBySetting) {
  std::string record = "26 bytes of a local header";
  std::string name = "folder/name.txt";
  Bytes bytes(record.begin(), record.end());
  bytes.insert(bytes.end(), name.begin(), name.end());
  Bytes scrambled = bytes;
  ZipKeys writer(kDefaultHeaderScrambleKeys);
  ScrambleBuffer(writer, scrambled.data(), record.size(), false);
  ScrambleBuffer(writer, scrambled.data() + record.size(), name.size(), false);  // name continues
  EXPECT_NE(scrambled, bytes);

  Bytes back = scrambled;
  ZipKeys reader(kDefaultHeaderScrambleKeys);
  ScrambleBuffer(reader, back.data(), back.size(), true);
  EXPECT_EQ(back, bytes);

  Bytes other = scrambled;
  ZipKeys other_keys(ZipKeyValues{1, 2, 3});
  ScrambleBuffer(other_keys, other.data(), other.size(), true);
  EXPECT_NE(other, bytes);
}

TEST(ZipCrypto, WindowsPasswordFormsAreTried) {
  // "pässwörd" typed as UTF-8 opens entries whose password was stored as Windows-1252
  // (ä 0xE4, ö 0xF6), as CP437 (ä 0x84, ö 0x94) or as UTF-8; the euro sign exists only in
  // Windows-1252 (0x80).
  const std::pair<const char*, std::string> cases[] = {
      {"pässwörd", "p\xE4ssw\xF6rd"},
      {"pässwörd", "p\x84ssw\x94rd"},
      {"pässwörd", "pässwörd"},
      {"5€", "5\x80"},
  };
  for (const auto& [typed, stored] : cases) {
    SCOPED_TRACE(stored);
    ZipCryptHeader header = HeaderFor(stored);
    ZipPasswordCheck check;
    std::string password = typed;
    std::vector<std::string> saved;
    EXPECT_TRUE(check.Check(header, kCrc >> 24, "a.txt", password, saved, 0).passed);
  }
  EXPECT_EQ(ZipPasswordForms("pässwörd"),
            (std::vector<std::string>{"pässwörd", "p\xE4ssw\xF6rd", "p\x84ssw\x94rd"}));
  EXPECT_EQ(ZipPasswordForms("plain").size(), 1u);
  EXPECT_EQ(ZipPasswordForms("\u5BC6\u7801").size(), 1u);  // no single-byte form
}

TEST(ZipCrypto, PasswordTriesCountPromptsAndReports) {
  const uint8_t check = kCrc >> 24;
  // On a random header a wrong password passes the one-byte check with odds of 1 in 256: take a
  // header on which none of the wrong ones below does.
  const auto some_wrong_passes = [&](const ZipCryptHeader& h) {
    for (const char* wrong : {"", "wrong", "other", "a", "b", "c"}) {
      ZipKeys keys;
      if (CheckHeader(keys, h, check, wrong)) return true;
    }
    return false;
  };
  ZipCryptHeader header = HeaderFor("right");
  while (some_wrong_passes(header)) header = HeaderFor("right");
  struct Case {
    const char* name;
    std::string password;
    std::vector<std::string> saved;
    std::vector<std::string> answers;  // what OnGetPassword returns, in turn; "!" = TryAgain false
    bool has_handler;
    int attempts;
    bool passed;
    int prompts;
    int reports;
    int last_code;
  };
  const Case cases[] = {
      {"current password", "right", {}, {}, true, 3, true, 0, 0, 0},
      {"saved password", "wrong", {"other", "right"}, {}, true, 3, true, 0, 0, 0},
      {"no handler", "wrong", {}, {}, false, 3, false, 0, 1, kMsgRequiredEventNotAssigned},
      {"three wrong answers",
       "",
       {},
       {"a", "b", "c", "right"},
       true,
       3,
       false,
       3,
       3,
       kMsgInvalidPassword},
      {"right on the second prompt",
       "",
       {},
       {"a", "right"},
       true,
       3,
       true,
       2,
       1,
       kMsgInvalidPassword},
      {"give up", "", {}, {"!"}, true, 3, false, 1, 1, kMsgInvalidPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipPasswordCheck checker;
    size_t answer = 0;
    std::vector<std::string> prompted_with;
    if (c.has_handler) {
      checker.OnGetPassword = [&](const std::string& file, std::string& password, bool& try_again) {
        EXPECT_EQ(file, "doc.txt");
        EXPECT_TRUE(try_again);
        prompted_with.push_back(password);
        const std::string& a = c.answers.at(answer++);
        if (a == "!")
          try_again = false;
        else
          password = a;
      };
    }
    int last_code = 0;
    std::string extended;
    checker.OnReport = [&](int code, const std::string& text) {
      last_code = code;
      extended = text;
    };
    std::string password = c.password;
    std::vector<std::string> saved = c.saved;
    auto r = checker.Check(header, check, "doc.txt", password, saved, c.attempts);
    EXPECT_EQ(r.passed, c.passed);
    EXPECT_EQ(r.prompts, c.prompts);
    EXPECT_EQ(r.reports, c.reports);
    EXPECT_EQ(last_code, c.last_code);
    if (c.last_code == kMsgRequiredEventNotAssigned) {
      EXPECT_EQ(extended, "OnGetPassword");
    }
    if (r.passed) {
      EXPECT_EQ(password, "right");
    }
    if (r.passed && c.prompts > 0) {
      EXPECT_EQ(saved.front(), "right");
    }
    // A failed prompt's password is cleared before the next prompt.
    for (size_t i = 1; i < prompted_with.size(); ++i) EXPECT_EQ(prompted_with[i], "");
  }

  // Cancel stops before the first prompt.
  ZipPasswordCheck checker;
  int prompts = 0;
  checker.OnGetPassword = [&](const std::string&, std::string&, bool&) { ++prompts; };
  bool cancel = true;
  std::string password;
  std::vector<std::string> saved;
  EXPECT_FALSE(checker.Check(header, check, "doc.txt", password, saved, 3, &cancel).passed);
  EXPECT_EQ(prompts, 0);
}

// --- Archives made by other tools ------------------------------------------------------

struct LocalEntry {
  uint16_t flags = 0, method = 0;
  uint32_t dos_date_time = 0, crc = 0;
  Bytes data;  // compressed bytes including the 12-byte encryption header
};

uint32_t Le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

// The first entry of an archive, with CRC and compressed size taken from the central
// directory (entries written with flag bit 3 leave them zero in the local header).
LocalEntry FirstEntry(const fs::path& zip) {
  std::ifstream in(zip, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LocalEntry e;
  size_t eocd = b.size() - 22;
  while (Le(b, eocd, 4) != 0x06054B50) --eocd;
  size_t central = Le(b, eocd + 16, 4);
  e.flags = static_cast<uint16_t>(Le(b, 6, 2));
  e.method = static_cast<uint16_t>(Le(b, 8, 2));
  e.dos_date_time = Le(b, 10, 4);
  e.crc = Le(b, central + 16, 4);
  uint32_t csize = Le(b, central + 20, 4);
  size_t data = 30 + Le(b, 26, 2) + Le(b, 28, 2);
  e.data.assign(b.begin() + data, b.begin() + data + csize);
  return e;
}

// Decrypts and decodes an entry; true when the result has the entry's CRC.
bool DecodesWith(const LocalEntry& e, const std::string& password, Bytes& out) {
  ZipCryptHeader header;
  std::copy_n(e.data.begin(), 12, header.begin());
  ZipKeys keys;
  if (!CheckHeader(keys, header, e.flags, e.crc, password, e.dos_date_time)) return false;
  Bytes body(e.data.begin() + 12, e.data.end());
  keys.DecryptBuffer(body.data(), body.size());
  if (e.method == 0) {
    out = body;
  } else {
    InflateStream z;
    z.mode = e.method == 9 ? InflateMode::Deflate64 : InflateMode::Deflate;
    EXPECT_EQ(InflateInit(&z, -15), kInflateOk);
    out.assign(4 << 20, 0);
    z.next_in = body.data();
    z.avail_in = static_cast<uint32_t>(body.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uint32_t>(out.size());
    int status = Inflate(&z, kInflateFinish);
    out.resize(z.total_out);
    InflateEnd(&z);
    if (status != kInflateStreamEnd) return false;
  }
  return crc32(0, out.data(), static_cast<uInt>(out.size())) == e.crc;
}

class PeerArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orvix_crypto_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Text, then a block three times over: the repeats lie 40000 bytes back (beyond
    // Deflate's reach) and run for 80000 bytes (longer than a Deflate match).
    Bytes block = support::BinarySample(40000, 21);
    content_ = support::TextSample(30000, 22);
    for (int i = 0; i < 3; ++i) content_.insert(content_.end(), block.begin(), block.end());
    std::ofstream(dir_ / "data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(content_.data()), static_cast<std::streamsize>(content_.size()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool Run(const std::string& command) {
    std::string full = "cd '" + dir_.string() + "' && " + command + " >/dev/null 2>&1";
    return std::system(full.c_str()) == 0;
  }

  fs::path dir_;
  Bytes content_;
};

TEST_F(PeerArchives, DecryptsAndDecodesWhatOtherToolsWrote) {
  struct Case {
    const char* tool;
    const char* command;
  };
  // Info-ZIP writes encrypted entries with flag bit 3, so their check byte is the time's.
  const Case cases[] = {
      {"zip", "zip -q -P 'pa ss' deflated.zip data.bin"},
      {"zip", "zip -q -0 -P 'pa ss' stored.zip data.bin"},
      {"zip", "zip -q -P 'pa ss' streamed.zip - < data.bin"},
      {"7zz", "7zz a -tzip '-ppa ss' -mem=ZipCrypto 7z-deflate.zip data.bin"},
      {"7zz", "7zz a -tzip '-ppa ss' -mem=ZipCrypto -mm=Deflate64 -mx=9 7z-deflate64.zip data.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (!Run(std::string("command -v ") + c.tool)) {
      ADD_FAILURE() << c.tool << " is not installed (scripts/setup.sh installs it)";
      continue;
    }
    ASSERT_TRUE(Run(c.command));
    std::string name = c.command;
    name = name.substr(0, name.find(".zip") + 4);
    name = name.substr(name.rfind(' ') + 1);
    LocalEntry e = FirstEntry(dir_ / name);
    ASSERT_TRUE(e.flags & 1);
    Bytes out;
    ASSERT_TRUE(DecodesWith(e, "pa ss", out));
    EXPECT_TRUE(out == content_);
    if (e.method == 9) {
      // The stream really uses what only Deflate64 has.
      LocalEntry as_deflate = e;
      as_deflate.method = 8;
      EXPECT_FALSE(DecodesWith(as_deflate, "pa ss", out));
    }
    // A wrong password is refused by the check byte, or (1 in 256) by the CRC.
    for (const char* wrong : {"pa  ss", "PA SS", "pass", ""})
      EXPECT_FALSE(DecodesWith(e, wrong, out)) << wrong;
  }
}

TEST(PeerDeflate64, DecodesCorpusEntries) {
  // Deflate64 entries written by other tools (sizes from the corpus manifest).
  const std::pair<const char*, size_t> files[] = {
      {"zip/cc_COMPRESS-380_COMPRESS-380.zip", 3072},
      {"zip/cc_COMPRESS-380_COMPRESS-380-readbeyondmemory.zip", 17051},
  };
  for (auto [file, size] : files) {
    SCOPED_TRACE(file);
    fs::path path = fs::path(ORVIX_CORPUS_DIR) / file;
    if (!fs::exists(path)) GTEST_SKIP() << "corpus not present";
    LocalEntry e = FirstEntry(path);
    ASSERT_EQ(e.method, 9);
    InflateStream z;
    z.mode = InflateMode::Deflate64;
    ASSERT_EQ(InflateInit(&z, -15), kInflateOk);
    Bytes out(size + 100);
    z.next_in = e.data.data();
    z.avail_in = static_cast<uint32_t>(e.data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uint32_t>(out.size());
    EXPECT_EQ(Inflate(&z, kInflateFinish), kInflateStreamEnd);
    out.resize(z.total_out);
    InflateEnd(&z);
    EXPECT_EQ(out.size(), size);
    EXPECT_EQ(crc32(0, out.data(), static_cast<uInt>(out.size())), e.crc);
  }
}

}  // namespace
}  // namespace orvix::zip
