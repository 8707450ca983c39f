#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/custom_stream.h"
#include "engine/core/errors.h"
#include "engine/core/memory_stream32.h"
#include "engine/core/stream32.h"

namespace orvix {
namespace {

std::vector<unsigned char> Pattern(std::size_t size, unsigned seed = 1) {
  std::vector<unsigned char> v(size);
  uint32_t x = seed;
  for (auto& b : v) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
  return v;
}

// Hands out 1..7 bytes per Read, as pipes and slow media do, to flush out callers that take
// one short read for the end of the data.
class TrickleStream : public TCustomMemoryStream32 {
 public:
  using TCustomMemoryStream32::TCustomMemoryStream32;
  int64_t Read(void* buffer, int64_t count) override {
    return TCustomMemoryStream32::Read(buffer, std::min<int64_t>(count, 1 + (calls_++ % 7)));
  }

 private:
  int calls_ = 0;
};

TEST(MemoryStream, GrowsInGranulesAndKeepsPositionRules) {
  TMemoryStream32 m;
  m.WriteBuffer("0123456789", 10);
  EXPECT_EQ(m.Capacity(), 8192);
  auto big = Pattern(8193 - 10);
  m.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(m.GetSize(), 8193);
  EXPECT_EQ(m.Capacity(), 16384);

  // A write after a seek past the end leaves zeros in the gap.
  EXPECT_EQ(m.Seek(10, soFromEnd), 8203);
  m.WriteBuffer("x", 1);
  unsigned char gap[10];
  m.SetPosition(8193);
  m.ReadBuffer(gap, 10);
  EXPECT_EQ(std::count(gap, gap + 10, 0), 10);

  m.SetSize(5);
  EXPECT_EQ(m.GetPosition(), 5);
  char tail;
  EXPECT_EQ(m.Read(&tail, 1), 0);
  EXPECT_THROW(m.ReadBuffer(&tail, 1), EReadError);
}

TEST(FileStream, RoundTripAndOpenFailure) {
  std::string dir = ::testing::TempDir() + "orvix_fs_XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  std::string path = dir + "/f.bin";
  auto data = Pattern(200000);
  {
    TFileStream32 f(path, TFileMode::fmCreate);
    ASSERT_TRUE(f.IsOpen());
    f.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(f.GetSize(), 200000);
    f.SetSize(100000);
    EXPECT_EQ(f.GetPosition(), 100000);
  }
  TFileStream32 r(path, TFileMode::fmOpenRead);
  ASSERT_TRUE(r.IsOpen());
  std::vector<unsigned char> back(100000);
  r.ReadBuffer(back.data(), 100000);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
  EXPECT_EQ(r.Write("x", 1), -1);

  TFileStream32 missing(dir + "/nope", TFileMode::fmOpenRead);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.LastError(), ENOENT);
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

TEST(Stream, CopyFromReportsWhatItCopied) {
  auto data = Pattern(150000);
  TrickleStream source(data.data(), static_cast<int64_t>(data.size()));
  source.SetPosition(data.size());

  // The whole source from its beginning, although its position was at the end.
  TMemoryStream32 all;
  EXPECT_EQ(all.CopyAllFrom(source), 150000);
  EXPECT_EQ(std::memcmp(all.Memory(), data.data(), data.size()), 0);

  // Asking for more than there is gives back the short count; the caller decides.
  source.SetPosition(100000);
  TMemoryStream32 part;
  EXPECT_EQ(part.CopyFrom(source, 80000), 50000);

  // Cancel stops between chunks.
  bool cancel = false;
  int chunks = 0;
  TCopyControl control{&cancel, [&](int64_t) { cancel = ++chunks == 2; }};
  source.SetPosition(0);
  TMemoryStream32 cancelled;
  EXPECT_EQ(cancelled.CopyFrom(source, 150000, control), 2 * TStream32::kCopyChunk);
}

TEST(Stream, SeekWhereNotSupportedRaises) {
  TMemoryStream32 sink;
  TCrcAccumulator crc;
  TStoreStream store(sink, {}, crc, false);
  EXPECT_EQ(store.Seek(0, soFromBeginning), -1);
  struct NoSeek : TStream32 {
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
  } plain;
  try {
    plain.Seek(0, soFromBeginning);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("TStream32"), std::string::npos);
  }
}

TEST(StoreStream, CopiesInChunksWithCrcAndEncryption) {
  auto data = Pattern(250000);
  TCustomMemoryStream32 source(data.data(), static_cast<int64_t>(data.size()));
  TMemoryStream32 sink;
  sink.WriteBuffer("HDR", 3);  // the adapter continues where the archive stream is
  TCrcAccumulator crc;
  crc.Update("stale", 5);
  std::vector<int64_t> chunks;
  TStoreStream store(sink, {nullptr, [&](int64_t n) { chunks.push_back(n); }}, crc, false,
                     [](unsigned char* p, std::size_t n) {
                       for (std::size_t i = 0; i < n; ++i) p[i] ^= 0x5A;
                     });
  store.SetBytesLeft(250000);
  EXPECT_EQ(store.CopyFrom(source, 250000), 250000);
  EXPECT_EQ(chunks, (std::vector<int64_t>{102400, 102400, 45200}));
  EXPECT_EQ(store.BytesLeft(), 0);
  EXPECT_EQ(crc.Final(), static_cast<uint32_t>(crc32(0, data.data(), 250000)));  // plain bytes, fresh start
  ASSERT_EQ(sink.GetSize(), 250003);
  for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(sink.Memory()[3 + i], data[i] ^ 0x5A) << i;
  EXPECT_EQ(data[0], Pattern(1)[0]);  // the source stays plain
}

TEST(CustomStream, SharedStreamIsRepositionedBeforeEachTransfer) {
  TMemoryStream32 archive;
  TCrcAccumulator crc_a, crc_b;
  archive.SetPosition(0);
  TStoreStream a(archive, {}, crc_a, false);
  a.WriteBuffer("aaaa", 4);
  archive.SetPosition(100);  // another adapter or the caller moved the shared stream
  archive.WriteBuffer("z", 1);
  a.WriteBuffer("bb", 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(archive.Memory()), 6), "aaaabb");
}

TEST(CalcStreamCRC, BothKindsAndRewind) {
  auto data = Pattern(300000, 9);
  TCustomMemoryStream32 stream(data.data(), static_cast<int64_t>(data.size()));
  stream.SetPosition(1234);
  TCrcAccumulator crc32acc(TCrcKind::Crc32);
  int64_t reported = 0;
  TCalcStreamCRC calc(stream, {nullptr, [&](int64_t n) { reported += n; }}, crc32acc, false);
  uint32_t value = calc.CalculateAll();
  EXPECT_EQ(value ^ 0xFFFFFFFFu, static_cast<uint32_t>(crc32(0, data.data(), 300000)));
  EXPECT_EQ(reported, 300000);
  EXPECT_EQ(stream.GetPosition(), 0);

  TCrcAccumulator crc16acc(TCrcKind::Crc16);
  TCalcStreamCRC calc16(stream, {}, crc16acc, false);
  EXPECT_EQ(calc16.Calculate(data.size()), Crc16Update(0, data.data(), data.size()));
}

}  // namespace
}  // namespace orvix
