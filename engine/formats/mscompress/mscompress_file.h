// An SZDD or KWAJ file opened through libmspack: its one entry's name, size and method, and its
// data decoded into the cabinet family's mspack_system sink.
#pragma once

#include <mspack.h>

#include <cstdint>
#include <string>

#include "engine/core/arc_type.h"
#include "engine/formats/cab/cab_mspack_io.h"

namespace orvix::mscompress {

inline constexpr char kSzddSignature[] = "SZDD\x88\xF0\x27\x33";
inline constexpr char kKwajSignature[] = "KWAJ\x88\xF0\x27\xD1";

class MsCompressedFile {
 public:
  MsCompressedFile(const std::string& path, TArcType type);
  ~MsCompressedFile();
  MsCompressedFile(const MsCompressedFile&) = delete;
  MsCompressedFile& operator=(const MsCompressedFile&) = delete;

  bool IsOpen() const { return szdd_header_ || kwaj_header_; }
  // libmspack's status when the file could not be opened.
  int LastError() const;
  // The name of the file packed: the header's (KWAJ) or the archive's own with its last
  // character restored (SZDD); UTF-8 not guaranteed (DOS names).
  std::string StoredName() const;
  // -1 when the header does not record it.
  int64_t Length() const;
  int Method() const;  // SZDD: 2 (its LZSS); KWAJ: the header's compression type
  int64_t DataOffset() const;
  // Decodes into io's sink: 0, or the message code of the failure.
  int Decode();
  cab::CabIo& Io() { return io_; }

 private:
  std::string path_;
  cab::CabIo io_;
  msszdd_decompressor* szdd_ = nullptr;
  mskwaj_decompressor* kwaj_ = nullptr;
  msszddd_header* szdd_header_ = nullptr;
  mskwajd_header* kwaj_header_ = nullptr;
};

// The method column: "None", "XOR", "LZSS" (SZDD's, also in KWAJ), "LZH", "MSZIP".
std::string MsCompressMethodName(int method);

}  // namespace orvix::mscompress
