#include "engine/zip/decompress_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/memory_stream32.h"
#include "engine/codecs/tests/inflate_test_support.h"
#include "engine/codecs/tests/legacy_zip_streams.h"
#include "engine/core/random_access.h"
#include "engine/zip/zip_entry_data.h"
#include "tests/support/shell.h"
#include "tests/support/zip_builder.h"

namespace orvix::zip {

using namespace codecs;  // NOLINT
namespace {

using Bytes = std::vector<uint8_t>;

// An archive stream that hands out a different short count on every read, as a pipe or a
// network file may: the decoder must not assume full blocks.
class TrickleStream : public TCustomMemoryStream32 {
 public:
  explicit TrickleStream(const Bytes& bytes)
      : TCustomMemoryStream32(bytes.data(), static_cast<int64_t>(bytes.size())) {}
  int64_t Read(void* buffer, int64_t count) override {
    calls_ = calls_ * 1103515245u + 12345u;
    return TCustomMemoryStream32::Read(buffer, std::min<int64_t>(count, 1 + (calls_ >> 8) % 9000));
  }

 private:
  uint32_t calls_ = 7;
};

struct Drained {
  Bytes out;
  int64_t last = 0;  // the Read result that ended it: 0 at the end, else a failure status
};

// Reads in odd-sized pieces until the stream stops giving bytes. The bounds only keep a
// faulty stream (or garbage decrypted with a wrong password) from hanging the test or eating
// its memory; hitting them leaves last at 1.
Drained Drain(TStream32& stream) {
  static constexpr int64_t kPieces[] = {1, 4093, 7, 65537, 333, 32768};
  static constexpr std::size_t kMaxOut = 16 << 20;
  Drained d;
  d.last = 1;
  Bytes piece(65537);
  for (int i = 0; i < 1'000'000 && d.out.size() < kMaxOut; ++i) {
    int64_t n = stream.Read(piece.data(), kPieces[i % 6]);
    if (n <= 0) {
      d.last = n;
      break;
    }
    d.out.insert(d.out.end(), piece.begin(), piece.begin() + n);
  }
  return d;
}

Bytes RawDeflate(const Bytes& data) {
  return support::ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
}

// Text, incompressible stretches repeated 90000 bytes back (beyond Deflate's window, inside
// Deflate64's) and long runs: well over one 64 KiB input block once compressed.
Bytes Content() {
  Bytes text = support::TextSample(60000, 31);
  Bytes block = support::BinarySample(90000, 32);
  Bytes runs = support::RunsSample(50000, 33);
  Bytes all = text;
  for (int i = 0; i < 2; ++i) all.insert(all.end(), block.begin(), block.end());
  all.insert(all.end(), runs.begin(), runs.end());
  return all;
}

zip::ZipEntryRecord FirstEntry(const Bytes& archive) {
  MemorySource src(archive);
  zip::ZipLocation where = zip::FindEndOfCentral(src);
  zip::ZipDirectoryWalker walker(src, where.result, true, where.sfx_prefix_size, zip::EndRecordKind::kPlain);
  zip::ZipEntryRecord e;
  EXPECT_TRUE(walker.Next(e));
  return e;
}

// What an extractor does before decoding: place the data, and for an encrypted entry read its
// encryption header and check the password. No keys and a size of -1 when refused.
struct Opened {
  int64_t size = -1;
  std::optional<ZipKeys> keys;
};

Opened OpenEntry(const Bytes& archive, const zip::ZipEntryRecord& e, TStream32& stream,
                 const std::string& password) {
  zip::ZipEntryData data = zip::LocateEntryData(MemorySource(archive), e);
  EXPECT_EQ(data.error, 0);
  stream.SetPosition(data.start);
  Opened o;
  o.size = data.size;
  if (e.Encrypted()) {
    ZipCryptHeader header;
    stream.ReadBuffer(header.data(), header.size());
    ZipKeys keys;
    if (!CheckHeader(keys, header, e.header.flags, e.header.crc, password, e.header.DosDateTime())) return {};
    o.keys = keys;
    o.size -= kZipCryptHeaderSize;
  }
  return o;
}

class DecompressPeerArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = Content();
    testing::WriteFile(dir_ / "data.bin", std::string(content_.begin(), content_.end()));
  }

  testing::TempDir dir_;
  Bytes content_;
};

TEST_F(DecompressPeerArchives, EntriesDecodeByteExactWithTheirCrcAndAgainAfterSeekZero) {
  struct Case {
    const char* command;
    const char* archive;
    uint16_t method;
    const char* password;
  };
  const Case cases[] = {
      {"zip -q -0 stored.zip data.bin", "stored.zip", 0, ""},
      {"zip -q deflated.zip data.bin", "deflated.zip", 8, ""},
      {"zip -q -P 'pa ss' crypt.zip data.bin", "crypt.zip", 8, "pa ss"},
      {"zip -q -0 -P 'pa ss' crypt-stored.zip data.bin", "crypt-stored.zip", 0, "pa ss"},
      {"7zz a -tzip -mm=Deflate64 -mx=9 d64.zip data.bin", "d64.zip", 9, ""},
      {"7zz a -tzip '-ppa ss' -mem=ZipCrypto 7z-crypt.zip data.bin", "7z-crypt.zip", 8, "pa ss"},
      {"7zz a -tzip '-ppa ss' -mem=ZipCrypto -mm=Deflate64 7z-crypt64.zip data.bin", "7z-crypt64.zip", 9,
       "pa ss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(testing::RunShell(std::string(c.command) + " >/dev/null", dir_.path()).status, 0)
        << "zip and 7zz come from scripts/setup.sh";
    const Bytes archive = testing::ReadFileBytes(dir_ / c.archive);
    const zip::ZipEntryRecord e = FirstEntry(archive);
    ASSERT_EQ(e.header.method, c.method);
    ASSERT_EQ(e.Encrypted(), *c.password != 0);

    TrickleStream source(archive);
    Opened o = OpenEntry(archive, e, source, c.password);
    ASSERT_GE(o.size, 0) << "password refused";
    const int64_t data_start = source.GetPosition();
    {
      TDecompressStream stream(source, e.header.method, static_cast<uint64_t>(o.size), o.keys);
      Drained first = Drain(stream);
      EXPECT_EQ(first.last, 0);
      EXPECT_TRUE(stream.AtEnd());
      EXPECT_TRUE(first.out == content_);
      EXPECT_EQ(stream.Crc().Final(), e.header.crc);

      // From the start again: the keys must come back to their state after the header, or
      // the second pass decrypts garbage.
      EXPECT_EQ(stream.Seek(0, soFromBeginning), 0);
      Drained again = Drain(stream);
      EXPECT_EQ(again.last, 0);
      EXPECT_TRUE(again.out == content_);
      EXPECT_EQ(stream.Crc().Final(), e.header.crc);
    }
    // The archive is left right after the entry's data, where its descriptor or the next
    // header follows.
    EXPECT_EQ(source.GetPosition(), data_start + o.size);

    if (e.Encrypted()) {
      // Refused by the check byte before any data is decoded, or (1 in 256, the header's
      // bytes are random) decoded into something that fails the CRC.
      for (const char* wrong : {"pa  ss", "PA SS", ""}) {
        SCOPED_TRACE(wrong);
        TrickleStream again(archive);
        Opened w = OpenEntry(archive, e, again, wrong);
        if (w.size < 0) continue;
        TDecompressStream stream(again, e.header.method, static_cast<uint64_t>(w.size), w.keys);
        Drained d = Drain(stream);
        EXPECT_TRUE(d.last < 0 || stream.Crc().Final() != e.header.crc);
      }
    }
  }
}

// Archives from other tools' test suites: data descriptors, Deflate64, encrypted stored and
// deflated entries, Shrink and both Implode variants (4 KiB window with two trees, 8 KiB with
// three). Every file entry must come out with the size and CRC its header records.
TEST(DecompressStream, DecodesCorpusEntriesWithTheirRecordedCrc) {
  struct Case {
    const char* file;
    const char* password;
  };
  const Case cases[] = {
      {"zip/cc_COMPRESS-380_COMPRESS-380-dd.zip", ""},
      {"zip/cc_lorem-ipsum-deflate64.zip", ""},
      {"zip/go/dd.zip", ""},
      {"zip/test_read_format_zip_traditional_encryption_data.zip", "12345678"},
      {"zip/sflock_zip_encrypted.zip", "infected"},
      {"zip/cc_SHRUNK.ZIP", ""},
      {"zip/cc_imploding-4Kdict-2trees.zip", ""},
      {"zip/cc_imploding-8Kdict-3trees.zip", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(ORVIX_CORPUS_DIR) + "/" + c.file;
    const Bytes archive = testing::ReadFileBytes(path);
    if (archive.empty()) GTEST_SKIP() << "corpus not present";
    MemorySource src(archive);
    zip::ZipLocation where = zip::FindEndOfCentral(src);
    zip::ZipDirectoryWalker walker(src, where.result, true, where.sfx_prefix_size,
                                   zip::EndRecordKind::kPlain);
    int files = 0;
    for (zip::ZipEntryRecord e; walker.Next(e);) {
      if (!e.name.empty() && e.name.back() == '/') continue;
      SCOPED_TRACE(e.name);
      TrickleStream source(archive);
      Opened o = OpenEntry(archive, e, source, c.password);
      ASSERT_GE(o.size, 0) << "password refused";
      TDecompressStream stream(source, e.header.method, static_cast<uint64_t>(o.size), o.keys, {},
                               e.header.flags, static_cast<int64_t>(e.uncompressed_size));
      Drained d = Drain(stream);
      EXPECT_EQ(d.last, 0);
      EXPECT_EQ(d.out.size(), e.uncompressed_size);
      EXPECT_EQ(stream.Crc().Final(), e.header.crc);
      // The legacy decoders keep their state between reads too: once more from the start.
      EXPECT_EQ(stream.Seek(0, soFromBeginning), 0);
      EXPECT_TRUE(Drain(stream).out == d.out);
      ++files;
    }
    EXPECT_GT(files, 0);
  }
}

// Damaged entries end in a failure status, never in a hang or a read outside the data; the
// bytes handed out before the failure are the true beginning of the entry.
TEST(DecompressStream, DamagedEntriesEndInAnError) {
  const Bytes content = support::TextSample(200000, 41);
  const Bytes deflated = RawDeflate(content);
  const Bytes half(deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(deflated.size() / 2));
  Bytes reserved_block = deflated;
  reserved_block[0] = 0x07;  // last block, type 3: reserved (RFC 1951, 3.2.3)

  struct Case {
    const char* what;
    uint16_t method;
    const Bytes* archive;
    uint64_t compressed_size;
    int status;
  };
  const Case cases[] = {
      {"file cut inside the deflated data", 8, &half, deflated.size(), kInflateBufError},
      {"compressed size shorter than the stream", 8, &deflated, half.size(), kInflateDataError},
      {"stored data cut short", 0, &half, deflated.size(), kInflateBufError},
      {"reserved block type", 8, &reserved_block, deflated.size(), kInflateDataError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrickleStream source(*c.archive);
    TDecompressStream stream(source, c.method, c.compressed_size, std::nullopt);
    Drained d = Drain(stream);
    EXPECT_EQ(d.last, c.status);
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(stream.ErrorCode(), kMsgDecompressionError);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), c.status) << "a failure stays";
    const Bytes& plain = c.method == 0 ? *c.archive : content;
    ASSERT_LE(d.out.size(), plain.size());
    EXPECT_TRUE(std::equal(d.out.begin(), d.out.end(), plain.begin()));
    EXPECT_LE(source.GetPosition(), static_cast<int64_t>(c.compressed_size));
  }

  TCustomMemoryStream32 source(deflated.data(), static_cast<int64_t>(deflated.size()));
  EXPECT_THROW(TDecompressStream(source, 98, deflated.size(), std::nullopt), E_RAISE);  // PPMd
}

TEST(DecompressStream, ReadsNoFurtherThanTheCompressedSize) {
  // The entry's data is followed by the next header; the stream must leave it alone even
  // when the deflated data would let it read on.
  const Bytes content = support::BinarySample(100000, 51);
  Bytes archive = RawDeflate(content);
  const int64_t size = static_cast<int64_t>(archive.size());
  archive.insert(archive.end(), {'P', 'K', 3, 4});
  for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
    SCOPED_TRACE(method);
    TCustomMemoryStream32 source(archive.data(), static_cast<int64_t>(archive.size()));
    TDecompressStream stream(source, method, static_cast<uint64_t>(size), std::nullopt);
    Drained d = Drain(stream);
    EXPECT_EQ(d.last, 0);
    EXPECT_EQ(d.out.size(), method == 0 ? archive.size() - 4 : content.size());
    EXPECT_EQ(source.GetPosition(), size);
  }
}

TEST(DecompressStream, SeeksForwardByDecodingAndNeverBackwardButToZero) {
  const Bytes content = support::TextSample(150000, 61);
  const Bytes deflated = RawDeflate(content);
  TCustomMemoryStream32 source(deflated.data(), static_cast<int64_t>(deflated.size()));
  TDecompressStream stream(source, 8, deflated.size(), std::nullopt);
  auto next = [&](int64_t n) {
    Bytes b(static_cast<std::size_t>(n));
    b.resize(static_cast<std::size_t>(std::max<int64_t>(stream.Read(b.data(), n), 0)));
    return b;
  };
  auto at = [&](int64_t pos, int64_t n) { return Bytes(content.begin() + pos, content.begin() + pos + n); };

  EXPECT_EQ(stream.Seek(100000, soFromBeginning), 100000);
  EXPECT_EQ(next(10), at(100000, 10));
  EXPECT_EQ(stream.Seek(5, soFromCurrent), 100015);
  EXPECT_EQ(next(3), at(100015, 3));
  // Backward and end-relative seeks cannot be served by a decoder: they only report.
  EXPECT_EQ(stream.Seek(-5, soFromCurrent), 100018);
  EXPECT_EQ(stream.Seek(10, soFromBeginning), 100018);
  EXPECT_EQ(stream.Seek(0, soFromEnd), 100018);
  // Past the end: stops at the end.
  EXPECT_EQ(stream.Seek(1 << 30, soFromBeginning), static_cast<int64_t>(content.size()));
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(stream.Crc().Final(), crc32(0, content.data(), static_cast<uInt>(content.size())));

  EXPECT_EQ(stream.Seek(0, soFromBeginning), 0);
  EXPECT_EQ(next(20), at(0, 20));
}

TEST(DecompressStream, ReportsProgressAndStopsWhenCancelled) {
  const Bytes content = support::TextSample(300000, 71);
  const Bytes deflated = RawDeflate(content);
  TCustomMemoryStream32 source(deflated.data(), static_cast<int64_t>(deflated.size()));
  bool cancel = false;
  int64_t reported = 0;
  TCopyControl control{&cancel, [&](int64_t bytes) {
                         reported += bytes;
                         if (reported >= 100000) cancel = true;
                       }};
  TDecompressStream stream(source, 8, deflated.size(), std::nullopt, control);
  Bytes piece(32768);
  int64_t total = 0;
  for (int64_t n; (n = stream.Read(piece.data(), 32768)) > 0;) total += n;
  EXPECT_EQ(reported, total);
  EXPECT_GE(total, 100000);
  EXPECT_LT(total, static_cast<int64_t>(content.size()));
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ(stream.Status(), 0) << "a cancelled read is not a damaged entry";
}

// One entry holding data as it is, with the method, flags and plain size of a stream written
// by hand (the test ZipBuilder records the data's own size as the plain size).
Bytes OneEntryZip(const testing::LegacyStream& s) {
  const uint32_t crc =
      crc32(0, reinterpret_cast<const Bytef*>(s.plain.data()), static_cast<uInt>(s.plain.size()));
  const std::string name = "plain.txt";
  Bytes out(30);
  PutLe32(out.data(), 0x04034B50);
  PutLe16(out.data() + 4, 10);
  PutLe16(out.data() + 6, s.flags);
  PutLe16(out.data() + 8, s.method);
  PutLe32(out.data() + 14, crc);
  PutLe32(out.data() + 18, static_cast<uint32_t>(s.data.size()));
  PutLe32(out.data() + 22, static_cast<uint32_t>(s.plain.size()));
  PutLe16(out.data() + 26, static_cast<uint16_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), s.data.begin(), s.data.end());
  const std::size_t central = out.size();
  Bytes c(46);
  PutLe32(c.data(), 0x02014B50);
  PutLe16(c.data() + 4, 10);
  PutLe16(c.data() + 6, 10);
  std::copy(out.begin() + 6, out.begin() + 28, c.begin() + 8);  // flags .. name length
  out.insert(out.end(), c.begin(), c.end());
  out.insert(out.end(), name.begin(), name.end());
  Bytes end(22);
  PutLe32(end.data(), 0x06054B50);
  PutLe16(end.data() + 8, 1);
  PutLe16(end.data() + 10, 1);
  PutLe32(end.data() + 12, static_cast<uint32_t>(out.size() - central));
  PutLe32(end.data() + 16, static_cast<uint32_t>(central));
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// Streams written code by code decode to what the application note's rules say, through the
// entry stream in odd pieces, again after Seek(0), and from a position reached by decoding.
// Info-ZIP's unzip decodes Shrink and Implode (not Reduce): where it is installed it must
// agree, which pins down the partial clear and the Shannon-Fano code order.
TEST(DecompressStream, LegacyMethodsDecodeHandBuiltEntriesAsUnzipDoes) {
  testing::TempDir dir;
  const bool have_unzip = testing::RunShell("command -v unzip >/dev/null").status == 0;
  for (const testing::LegacyStream& s : testing::GoodLegacyStreams()) {
    SCOPED_TRACE(s.what);
    SCOPED_TRACE(s.method);
    const Bytes archive = OneEntryZip(s);
    const zip::ZipEntryRecord e = FirstEntry(archive);
    TrickleStream source(archive);
    const zip::ZipEntryData data = zip::LocateEntryData(MemorySource(archive), e);
    source.SetPosition(data.start);
    {
      int64_t reported = 0;
      TCopyControl control{nullptr, [&](int64_t bytes) { reported += bytes; }};
      TDecompressStream stream(source, e.header.method, data.size, std::nullopt, control, e.header.flags,
                               static_cast<int64_t>(e.uncompressed_size));
      Drained d = Drain(stream);
      EXPECT_EQ(d.last, 0);
      EXPECT_EQ(reported, static_cast<int64_t>(s.plain.size()));
      EXPECT_TRUE(stream.AtEnd());
      EXPECT_EQ(std::string(d.out.begin(), d.out.end()), s.plain);
      EXPECT_EQ(stream.Crc().Final(), e.header.crc);

      EXPECT_EQ(stream.Seek(0, soFromBeginning), 0);
      EXPECT_EQ(stream.Seek(5, soFromBeginning), 5);
      char three[3];
      ASSERT_EQ(stream.Read(three, 3), 3);
      EXPECT_EQ(std::string(three, 3), s.plain.substr(5, 3));
    }
    EXPECT_LE(source.GetPosition(), data.start + data.size);

    if (have_unzip && s.method != 2 && s.method != 3 && s.method != 4 && s.method != 5) {
      testing::WriteFile(dir / "entry.zip", std::string(archive.begin(), archive.end()));
      testing::ShellResult r = testing::RunShell("unzip -p entry.zip", dir.path());
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, s.plain) << "unzip reads this stream differently";
    }
  }
}

// Damaged Shrink, Reduce and Implode entries end in a failure status with the message the
// fault calls for; a cut archive is told apart from damaged data as for Deflate.
TEST(DecompressStream, DamagedLegacyEntriesReportTheirMessage) {
  const Bytes self_loop =
      testing::ShrinkWriter().Code('a').Code('b').Code(257).PartialClear().Code('c').Code(257).Bytes();
  testing::ImplodeWriter overfull;
  overfull.Tree({0xF4, 0xF4, 0xF4, 0xF4}).Tree(testing::kSixBitTree);
  const Bytes reduced = testing::ReduceFactor(2).data;
  const Bytes reduced_cut(reduced.begin(), reduced.begin() + 250);

  struct Case {
    const char* what;
    uint16_t method;
    uint16_t flags;
    const Bytes data;
    uint64_t compressed_size;
    int status;
    int code;
  };
  const Case cases[] = {
      {"shrink: first code not a byte", 1, 0, testing::ShrinkWriter().Code(400).Bytes(), 2, kInflateDataError,
       kMsgBadBlock},
      {"shrink: a looping string", 1, 0, self_loop, self_loop.size(), kInflateDataError, kMsgStackOverflow},
      {"implode: a tree that over-fills", 6, 0, overfull.Data(), overfull.Data().size(), kInflateDataError,
       kMsgAmbiguousShannonFanoTree},
      {"reduce: the archive ends inside the data", 3, 0, reduced_cut, reduced.size(), kInflateBufError,
       kMsgDecompressionError},
      {"reduce: the compressed size ends inside the data", 3, 0, reduced, 250, kInflateDataError,
       kMsgDecompressionError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrickleStream source(c.data);
    TDecompressStream stream(source, c.method, c.compressed_size, std::nullopt, {}, c.flags, 100000);
    Drained d = Drain(stream);
    EXPECT_EQ(d.last, c.status);
    EXPECT_EQ(stream.ErrorCode(), c.code);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), c.status) << "a failure stays";
    EXPECT_EQ(stream.Seek(0, soFromBeginning), 0);
    EXPECT_EQ(stream.ErrorCode(), 0) << "starting again clears the failure";
  }

  // Without the plain size these methods cannot know where to stop.
  TCustomMemoryStream32 source(self_loop.data(), static_cast<int64_t>(self_loop.size()));
  EXPECT_THROW(TDecompressStream(source, 1, self_loop.size(), std::nullopt), E_RAISE);
  EXPECT_THROW(TDecompressStream(source, 7, self_loop.size(), std::nullopt, {}, 0, 10), E_RAISE);
}

TEST(ZipEntryData, PlacesTheDataBehindTheLocalHeaderAndChecksIt) {
  // Name "a.txt", data "alpha": the data starts at 30 + 5.
  const Bytes good = testing::ZipBuilder().Add("a.txt", "alpha").Build();
  const zip::ZipEntryRecord e = FirstEntry(good);
  zip::ZipEntryData d = zip::LocateEntryData(MemorySource(good), e);
  EXPECT_EQ(d.error, 0);
  EXPECT_EQ(d.start, 35);
  EXPECT_EQ(d.size, 5);

  struct Case {
    const char* what;
    int64_t local_header_position;
    uint64_t compressed_size;
    std::size_t damaged_byte;  // set to 'X' when not 0
    int error;
  };
  const Case cases[] = {
      {"no local signature there", 0, 5, 2, kMsgBadFileHeader},
      {"header position past the end", static_cast<int64_t>(good.size()) - 10, 5, 0, kMsgBadFileHeader},
      {"negative header position", -1, 5, 0, kMsgBadFileHeader},
      {"data past the end of the file", 0, good.size(), 0, kMsgUnexpectedEndOfFile},
      {"local name length past the end", 0, 5, 27, kMsgUnexpectedEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    if (c.damaged_byte) bytes[c.damaged_byte] = 'X';
    zip::ZipEntryRecord r = e;
    r.local_header_position = c.local_header_position;
    r.compressed_size = c.compressed_size;
    EXPECT_EQ(zip::LocateEntryData(MemorySource(bytes), r).error, c.error);
  }
}

}  // namespace
}  // namespace orvix::zip
