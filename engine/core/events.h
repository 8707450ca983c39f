// The event types of the engine components. An event is a std::function member named like the
// event; an empty function means "not assigned". Answers are reference parameters that the engine
// presets to the documented default before the call. Sizes and offsets are 64-bit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/arc_type.h"
#include "engine/core/component.h"
#include "engine/core/date_time.h"
#include "engine/core/header_type_state.h"
#include "engine/core/options.h"

namespace orvix {

using TNotifyEvent = std::function<void(TComponent& Sender)>;

using TOnBegin =
    std::function<void(TComponent& Sender, const std::string& FileName, int Count, bool& Extract)>;
using TOnEnd = std::function<void(TComponent& Sender, const std::string& FileName, bool CRC_PASS)>;
using TOnError = std::function<void(TComponent& Sender, const std::string& FileName,
                                    const std::string& ExtendedMsg, const std::string& VolumeID, int ECode)>;
// Percentages 0..100 of the current entry and of the whole run.
using TOnProgress =
    std::function<void(TComponent& Sender, uint8_t ProgressByFile, uint8_t ProgressByArchive)>;
using TOnElapsedTime = std::function<void(TComponent& Sender, float ElapsedTime)>;
using TOnGetPassword = std::function<void(TComponent& Sender, const std::string& FileName,
                                          std::string& Password, bool& TryAgain)>;

// Extractors: a target exists; the handler may rename it or change the mode for this entry.
using TUnBase_OnFileExists = std::function<void(TComponent& Sender, const std::string& FileName,
                                                std::string& NewFilename, TOverwriteMode& OverwriteMode)>;
// Single-file writers and spanning: the output file exists.
using TOnFileExists = std::function<void(TComponent& Sender, const std::string& FileName, TDateTime FileDate,
                                         TOverwriteMode& OverwriteMode)>;

// Offset is the header's position in the archive file; Filenum counts reported entries from 1.
using TOnRead = std::function<void(TComponent& Sender, int64_t Offset, int Filenum)>;
using TOnReadFile = std::function<void(TComponent& Sender, const std::string& FileName)>;
using TOnTotals =
    std::function<void(TComponent& Sender, int64_t UnpackSize, int64_t PackSize, int Ratio, int NumFiles)>;

using TOnCorruptZipHeader = std::function<void(TComponent& Sender, THeaderTypeState HeadFlag, bool& Cancel)>;
using TOnGetZipFirstDisk = std::function<void(TComponent& Sender, bool& Cancel)>;
using TOnGetZipLastDisk = std::function<void(TComponent& Sender, bool& Cancel)>;
using TOnGetZipNextDisk =
    std::function<void(TComponent& Sender, const std::string& VolumeName, bool& Cancel)>;
using TOnInsertDisk = std::function<void(TComponent& Sender, const std::string& VolumeName, bool& Cancel)>;
using TOnNextVolume = std::function<void(TComponent& Sender, std::string& VolumeName,
                                         const std::string& VolumeID, bool fExists, bool& Cancel)>;

using TOnChangeArchive =
    std::function<void(TComponent& Sender, const std::string& ArchiveName, TArcType ArcType)>;
using TOnNestedTarFile = std::function<void(TComponent& Sender, const std::string& FileName, bool& doUnTar)>;

using TOnScanFileEvent =
    std::function<void(TComponent& Sender, const std::string& FileName, int FilesCount, int64_t FilesSize)>;
using TOnRecurseDir = std::function<void(TComponent& Sender, const std::string& Directory)>;
using TOnDeleteFile =
    std::function<void(TComponent& Sender, const std::string& FileName, int Count, int MaxCount)>;
using TOnReplaceFile = std::function<void(
    TComponent& Sender, const std::string& FileName, const std::string& NewFilename, TDateTime Date,
    TDateTime NewDate, int64_t FileSize, int64_t NewFileSize, int Attr, int NewAttr, bool& Replace)>;
using TOnRenameFile =
    std::function<void(TComponent& Sender, const std::string& FileName, std::string& NewFilename)>;
using TOnRenameDupeFile = std::function<void(TComponent& Sender, const std::string& FileName,
                                             std::string& NewFilename, bool& Rename)>;
using TOnNonWriteableArchive =
    std::function<void(TComponent& Sender, const std::string& ArchiveFile, bool& WriteToFile)>;
using TOnTmpFileMoveBegin =
    std::function<void(TComponent& Sender, const std::string& Archive, const std::string& TempFileName)>;

using TOnClearDisk = std::function<void(TComponent& Sender, const std::string& Drive, int64_t RequiredSpace,
                                        int64_t FreeSpace, int64_t TotalSpace, bool& Cancel)>;
using TOnDiskError = std::function<void(TComponent& Sender, bool& Abort)>;
using TOnRemoveTempfile = std::function<void(TComponent& Sender, const std::string& FileName)>;

using TOnIntegrityBegin = std::function<void(TComponent& Sender, const std::string& FileName)>;
using TOnIntegrityEnd = std::function<void(TComponent& Sender, const std::string& FileName)>;
using TOnIntegrityStatus =
    std::function<void(TComponent& Sender, const std::string& FileName, bool PassFail)>;

}  // namespace orvix
