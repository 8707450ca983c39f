// The option enumerations every engine component shares. Ordinals are fixed: they are stored in
// settings and backup sets, so members are only ever appended.
#pragma once

#include <cstdint>

namespace orvix {

// What an extractor does with a target that already exists.
enum TOverwriteMode : uint8_t { omOverwrite, omSkip };

// How a writer forms the stored path of a disk file.
enum TStoredDirNames : uint8_t {
  sdNone,
  sdAbsolute,
  sdAbsoluteNoDrv,
  sdAbsoluteNoRoot,
  sdRelative,
  sdRelativeStoreStart,
  sdExplorer_Auto,
  sdExplorer_UserDefineDefaultDir,
};

// Date given to written entries and extracted files: the entry's own, now, or the newest of the run.
enum TDateAttribute : uint8_t { daFileDate, daSysDate, daMaxFileDate };

// The writer's operation.
enum TSwitch : uint8_t { swAdd, swRefresh, swMove, swDelete, swRead };

// Deflate effort: super fast, fast, normal, maximum.
enum TDeflateType : uint8_t { dtDeflateS, dtDeflateF, dtDeflateN, dtDeflateX };

// Accepted for old settings only; nothing depends on it.
enum TCpuType : uint8_t { cptAuto, cpt80286, cpt80386, cpt80486 };

// The method a writer uses; each writer accepts its own subset.
enum TCompressMethod : uint8_t {
  cmStore,
  cmDeflate,
  cmFuse,
  cmFrozen5,
  cmFrozen6,
  cmMsZip,
  cmLzx,
  cmQuantum,
  cmUUEncode,
  cmXXEncode,
  cmBase64,
  cmTarred,
  cmTarGzip,
  // ZIP methods other tools write today (12, 14, 93).
  cmBzip2,
  cmLzma,
  cmZstd,
};

// How a writer encrypts entries when a password is set: the traditional ZIP cipher (what the
// widest range of readers opens) or ZIP AES with a 128, 192 or 256-bit key.
enum TEncryption : uint8_t { enZipCrypto, enAes128, enAes192, enAes256 };

// Where a writer builds the new archive before it replaces the old one.
enum TCompressionMethod : uint8_t { cmInMemory, cmTempFile };

// Whether moved source files are deleted for good or sent to the trash.
enum TDeleteOptions : uint8_t { doFinal, doAllowUndo };

// How further volumes of an encoded file set are named.
enum TNextVolumeName : uint8_t { nvChangeFilename, nvChangeExt };

}  // namespace orvix
