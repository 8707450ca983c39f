// Editing the comments of a ZIP archive without touching its entries: only the central
// directory and the end record are written again, behind the archive's unchanged bytes.
#include <algorithm>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/file_source.h"
#include "engine/core/messages.h"
#include "engine/core/temp_stream.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_facts.h"
#include "engine/zip/zip_writer.h"
#include "platform/file.h"

namespace orvix::zip {

int TZip::BeginCommentEdit() {
  comment_edit_.reset();
  ClearArchiveComment();
  if (ArchiveFile().empty()) {
    ReportError("", "ArchiveFile", kMsgRequiredPropertyNotAssigned);
    return 0;
  }
  const std::optional<platform::FileInfo> info = platform::StatPath(ArchiveFile());
  platform::File file = platform::File::OpenRead(ArchiveFile());
  if (!info || !file.IsOpen()) {
    ReportError(ArchiveFile(), "", kMsgErrorOpeningFile);
    return 0;
  }
  const TArcType own = ArcType();
  DetectArcType(ArchiveFile());
  const TArcType detected = ArcType();
  SetArcType(own);
  if (!CanUpdate(detected)) {
    ReportError(ArchiveFile(), "", kMsgInvalidArchiveType);
    return 0;
  }
  auto edit = std::make_unique<CommentEdit>();
  edit->size = info->size;
  edit->mtime = info->mtime;
  try {
    const FileSource source(file);
    LocateFirstEntry(source);  // reads the directory and the archive comment, or refuses
    const ZipFacts* facts = Location().FactsAs<ZipFacts>();
    const ZipLocation where = facts ? facts->where : FindEndOfCentral(source);
    const EndRecord& end = *where.end_record;
    edit->directory_start =
        where.first_central ? where.result : end.directory_end - static_cast<int64_t>(end.directory_size);
    ReadOldDirectory(source, edit->list, nullptr);
  } catch (const EEngineError& e) {
    ReportError(ArchiveFile(), e.what() == MessageText(e.Code()) ? std::string() : e.what(), e.Code());
    return 0;
  }
  // The entries stay where they are.
  for (TWriterItem& item : edit->list.Items()) {
    auto& data = static_cast<TZipItemData&>(*item.data);
    data.local_offset = data.old_local_offset;
  }
  SetArchiveComment(old_comment_);
  comment_edit_ = std::move(edit);
  return static_cast<int>(comment_edit_->list.Size());
}

bool TZip::GetEntryComment(int i, std::string& name, std::string& comment) const {
  if (!comment_edit_ || i < 0 || static_cast<std::size_t>(i) >= comment_edit_->list.Size()) return false;
  const TWriterItem& item = comment_edit_->list.Items()[static_cast<std::size_t>(i)];
  name = item.name;
  comment = static_cast<const TZipItemData&>(*item.data).comment;
  return true;
}

void TZip::SetEntryComment(int i, std::string comment) {
  if (!comment_edit_ || i < 0 || static_cast<std::size_t>(i) >= comment_edit_->list.Size()) return;
  auto& data = static_cast<TZipItemData&>(*comment_edit_->list[static_cast<std::size_t>(i)].data);
  if (comment.size() > 0xFFFF) comment.resize(0xFFFF);
  if (data.comment == comment) return;
  data.comment = std::move(comment);
  comment_edit_->modified = true;
}

bool TZip::EndCommentEdit() {
  std::unique_ptr<CommentEdit> edit = std::move(comment_edit_);
  if (!edit || Cancel()) {
    ClearArchiveComment();
    return false;
  }
  const bool archive_comment_changed = GetArchiveComment() != old_comment_;
  if (!edit->modified && !archive_comment_changed) {
    ClearArchiveComment();
    return true;
  }
  try {
    const bool written = Run([&] {
      // Another program may have changed the archive since its directory was read.
      const std::optional<platform::FileInfo> info = platform::StatPath(ArchiveFile());
      if (!info || info->size != edit->size || info->mtime != edit->mtime)
        throw EFOpenError(kMsgErrorUpdatingArchive);
      platform::File file = platform::File::OpenRead(ArchiveFile());
      if (!file.IsOpen()) throw EFOpenError(kMsgErrorOpeningFile);
      TTempFileStream temp(ArchiveFile(), TempDir());
      std::vector<uint8_t> chunk(static_cast<std::size_t>(TStream32::kCopyChunk));
      for (int64_t done = 0; done < edit->directory_start;) {
        const auto want =
            static_cast<std::size_t>(std::min<int64_t>(edit->directory_start - done, TStream32::kCopyChunk));
        if (file.ReadAt(done, chunk.data(), want) != static_cast<int64_t>(want))
          throw EReadError(kMsgUnexpectedEndOfFile);
        temp.WriteBuffer(chunk.data(), static_cast<int64_t>(want));
        done += static_cast<int64_t>(want);
        CheckCancel();
      }
      WriteDirectory(edit->list, temp);
      file.Close();
      temp.Commit();
    });
    ClearArchiveComment();
    return written;
  } catch (const EEngineError& e) {
    ReportError(ArchiveFile(), e.what() == MessageText(e.Code()) ? std::string() : e.what(), e.Code());
    ClearArchiveComment();
    return false;
  }
}

}  // namespace orvix::zip
