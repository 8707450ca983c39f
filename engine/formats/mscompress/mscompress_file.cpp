#include "engine/formats/mscompress/mscompress_file.h"

#include "engine/core/method_names.h"
#include "engine/formats/cab/cab_item_data.h"

namespace orvix::mscompress {
namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

MsCompressedFile::MsCompressedFile(const std::string& path, TArcType type) : path_(path) {
  if (type == atSzdd) {
    szdd_ = mspack_create_szdd_decompressor(&io_.system);
    if (szdd_) szdd_header_ = szdd_->open(szdd_, path_.c_str());
  } else if (type == atKwaj) {
    kwaj_ = mspack_create_kwaj_decompressor(&io_.system);
    if (kwaj_) kwaj_header_ = kwaj_->open(kwaj_, path_.c_str());
  }
}

MsCompressedFile::~MsCompressedFile() {
  if (szdd_) {
    if (szdd_header_) szdd_->close(szdd_, szdd_header_);
    mspack_destroy_szdd_decompressor(szdd_);
  }
  if (kwaj_) {
    if (kwaj_header_) kwaj_->close(kwaj_, kwaj_header_);
    mspack_destroy_kwaj_decompressor(kwaj_);
  }
}

int MsCompressedFile::LastError() const {
  if (szdd_) return szdd_->last_error(szdd_);
  if (kwaj_) return kwaj_->last_error(kwaj_);
  return MSPACK_ERR_NOMEMORY;
}

std::string MsCompressedFile::StoredName() const {
  std::string name = BaseName(path_);
  if (kwaj_header_ && kwaj_header_->filename && kwaj_header_->filename[0]) return kwaj_header_->filename;
  // "SETUP.EX_" holds "SETUP.EXE": the header keeps the character the underscore stands for.
  if (!name.empty() && name.back() == '_') {
    name.pop_back();
    if (szdd_header_ && szdd_header_->missing_char) name.push_back(szdd_header_->missing_char);
  }
  return name;
}

int64_t MsCompressedFile::Length() const {
  if (szdd_header_) return szdd_header_->length;
  if (kwaj_header_ && (kwaj_header_->headers & MSKWAJ_HDR_HASLENGTH)) return kwaj_header_->length;
  return -1;
}

int MsCompressedFile::Method() const {
  if (kwaj_header_) return kwaj_header_->comp_type;
  return MSKWAJ_COMP_SZDD;
}

int64_t MsCompressedFile::DataOffset() const {
  if (kwaj_header_) return kwaj_header_->data_offset;
  return 14;
}

int MsCompressedFile::Decode() {
  int status = MSPACK_ERR_ARGS;
  if (szdd_header_) status = szdd_->extract(szdd_, szdd_header_, cab::kCabSinkName);
  if (kwaj_header_) status = kwaj_->extract(kwaj_, kwaj_header_, cab::kCabSinkName);
  return status == MSPACK_ERR_OK ? 0 : cab::CabErrorCode(status);
}

std::string MsCompressMethodName(int method) {
  static constexpr NamedMethod kNames[] = {{0, "None"}, {1, "XOR"}, {2, "LZSS"}, {3, "LZH"}, {4, "MSZIP"}};
  return NameFromList(kNames, method);
}

}  // namespace orvix::mscompress
