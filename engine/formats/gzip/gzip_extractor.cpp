#include "engine/formats/gzip/gzip_extractor.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/formats/gzip/compress_reader.h"
#include "engine/formats/gzip/gzip_member.h"
#include "engine/formats/gzip/gzip_names.h"
#include "engine/formats/gzip/read_ahead_stream.h"
#include "engine/formats/tar/forward_source.h"
#include "engine/formats/tar/tar_header.h"
#include "platform/file.h"

namespace orvix::gzip {
namespace {

// The decoder for the file's magic, standing at its data.
struct Decoder {
  std::unique_ptr<DecodedStream> stream;
  int error = 0;
  std::optional<std::string> stored_name;
  bool text = false;
  uint32_t mtime = 0;
};

Decoder OpenDecoder(TStream32& file) {
  Decoder d;
  uint8_t magic[2] = {0, 0};
  const int64_t n = file.Read(magic, 2);
  file.Seek(0, soFromBeginning);
  if (n == 2 && magic[0] == 0x1F && (magic[1] == 0x8B || magic[1] == 0x9E)) {
    auto reader = std::make_unique<GzipReader>(file);
    d.error = reader->HeaderError();
    d.stored_name = reader->FirstHeader().name;
    d.text = reader->FirstHeader().flags & kFlagText;
    d.mtime = reader->FirstHeader().mtime;
    d.stream = std::move(reader);
  } else if (n == 2 && magic[0] == 0x1F && magic[1] == 0x9D) {
    auto reader = std::make_unique<CompressReader>(file);
    d.error = reader->HeaderError();
    d.stream = std::move(reader);
  } else {
    d.error = kMsgUnsupportedMethod;  // pack, SCO's LZH and the rest
  }
  return d;
}

// The first bytes, read ahead to see whether they are a tar header, then the rest.
class HeadedStream {
 public:
  explicit HeadedStream(DecodedStream& stream) : stream_(stream) {
    head_.resize(tar::kTarBlock);
    std::size_t got = 0;
    while (got < head_.size()) {
      const int64_t n = stream_.Read(head_.data() + got, static_cast<int64_t>(head_.size() - got));
      if (n <= 0) {
        failed_ = n < 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    head_.resize(got);
  }
  const std::vector<uint8_t>& Head() const { return head_; }
  int64_t Read(void* buffer, int64_t count) {
    if (at_ < head_.size()) {
      const std::size_t n = std::min(head_.size() - at_, static_cast<std::size_t>(count));
      std::memcpy(buffer, head_.data() + at_, n);
      at_ += n;
      return static_cast<int64_t>(n);
    }
    return failed_ ? -1 : stream_.Read(buffer, count);
  }

 private:
  DecodedStream& stream_;
  std::vector<uint8_t> head_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

class DecodedItemData final : public TItemData {
 public:
  DecodedItemData(HeadedStream& stream, const DecodedStream& decoder) : stream_(stream), decoder_(decoder) {}
  bool Start() override { return true; }
  int64_t Read(void* buffer, int64_t count) override { return stream_.Read(buffer, count); }
  int ErrorCode() const override { return decoder_.ErrorCode(); }

 private:
  HeadedStream& stream_;
  const DecodedStream& decoder_;
};

// The same file opened again from its start, as a tar read forward: where a hard link's
// member lies behind what the first reading has passed.
class ReopenedTar final : public RandomAccessSource {
 public:
  explicit ReopenedTar(const std::string& path)
      : file_(path, TFileMode::fmOpenRead),
        decoder_(file_.IsOpen() ? OpenDecoder(file_) : Decoder{}),
        source_([this](void* buffer, int64_t count) { return decoder_.stream->Read(buffer, count); }) {}
  bool Usable() const { return decoder_.stream && decoder_.error == 0; }
  int64_t Size() const override { return source_.Size(); }
  int64_t ReadAt(int64_t offset, void* buffer, std::size_t size) const override {
    return source_.ReadAt(offset, buffer, size);
  }

 private:
  TFileStream32 file_;
  Decoder decoder_;
  tar::ForwardSource source_;
};

}  // namespace

TUnGZip::TUnGZip(const TFormatTable& formats) : TUnTar(formats) {}

void TUnGZip::ExtractBody() {
  TFileStream32 file(ArchiveFile(), TFileMode::fmOpenRead);
  if (!file.IsOpen()) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile, "0", std::strerror(errno));
  Decoder decoder = OpenDecoder(file);
  const std::string name = CompressedEntryName(ArchiveFile(), decoder.stored_name, decoder.text);
  const bool selected = Selected(name);
  // A tar by its entry's name or by the archive's own (a .tgz whose members were named after
  // the pieces of a split tar).
  const bool tar_name = NamesATar(name) || NamesATar(CompressedEntryName(ArchiveFile(), std::nullopt));
  if (!selected && !tar_name) return;
  if (decoder.error != 0) {
    FailEntry(name, decoder.error);
    return;
  }
  // Decoded ahead while the run writes, as gzip and tar share the work through a pipe.
  ReadAheadStream ahead(*decoder.stream);
  DecodedStream& stream = ahead;
  HeadedStream headed(stream);

  const std::vector<uint8_t>& head = headed.Head();
  bool untar = false;
  if (tar_name && head.size() == tar::kTarBlock && tar::ChecksumMatches(head, true)) {
    if (OnNestedTarFile) {
      untar = true;
      OnNestedTarFile(*this, name, untar);
    } else {
      ReportError(name, "OnNestedTarFile", kMsgRequiredEventNotAssigned);
    }
  }
  if (untar) {
    const tar::ForwardSource source([&headed](void* buffer, int64_t count) { return headed.Read(buffer, count); });
    const std::string path = ArchiveFile();
    ExtractMembers(source, 0, selected, [path]() -> std::unique_ptr<RandomAccessSource> {
      auto reopened = std::make_unique<ReopenedTar>(path);
      if (!reopened->Usable()) return nullptr;
      return reopened;
    });
    if (Cancel()) return;
    // The rest of the data (the tar's padding, later members) still has to pass its checks.
    std::vector<uint8_t> rest(1 << 16);
    int64_t n;
    while ((n = headed.Read(rest.data(), static_cast<int64_t>(rest.size()))) > 0) {
    }
    if (n < 0) {
      FailEntry(name, stream.ErrorCode());
    } else if (stream.TrailingBytes()) {
      ReportError(name, "bytes after the compressed data ignored", kMsgCorruptInput);
    }
    if (DoneCount() > 0 && OnChangeArchive) OnChangeArchive(*this, name, atTar);
    return;
  }
  if (!selected) return;

  TExtractItem item;
  item.name = name;
  item.unpacked_size = -1;
  item.crc_known = false;  // each gzip member's CRC is checked as it ends
  if (decoder.mtime != 0) {
    item.unix_mtime = decoder.mtime;
  } else if (const std::optional<platform::FileInfo> info = platform::StatPath(ArchiveFile())) {
    item.unix_mtime = info->mtime;
  }
  DecodedItemData data(headed, stream);
  if (ExtractItem(item, data) == TItemResult::kDone && stream.TrailingBytes())
    ReportError(name, "bytes after the compressed data ignored", kMsgCorruptInput);
}

std::unique_ptr<TZipCommon> MakeGZipExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnGZip>(formats);
}

}  // namespace orvix::gzip
