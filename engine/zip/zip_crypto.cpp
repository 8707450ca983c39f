// Traditional PKWARE encryption (PKWARE's APPNOTE.TXT) and the extractor's password tries.
#include "engine/zip/zip_crypto.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/core/messages.h"
#include "platform/code_page.h"
#include "platform/random_bytes.h"

namespace orvix::zip {

namespace {

// CRC-32 table of the reflected polynomial 0xEDB88320: the key update's mixing step.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

inline uint32_t Crc32Byte(uint32_t crc, uint8_t b) {
  return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

void FillRandom(uint8_t* data, size_t size) {
  if (!platform::FillRandomBytes(data, size))
    throw std::system_error(errno, std::generic_category(), "getrandom");
}

}  // namespace

void ZipKeys::InitKeys(std::string_view password) {
  *this = ZipKeys(kZipPasswordInitialKeys);
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

void ZipKeys::UpdateKeys(uint8_t plain) {
  k0_ = Crc32Byte(k0_, plain);
  k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
  k2_ = Crc32Byte(k2_, static_cast<uint8_t>(k1_ >> 24));
}

void ZipKeys::EncryptBuffer(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t plain = data[i];
    data[i] = plain ^ DecryptByte();
    UpdateKeys(plain);
  }
}

void ZipKeys::DecryptBuffer(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    data[i] ^= DecryptByte();
    UpdateKeys(data[i]);
  }
}

void ScrambleBuffer(ZipKeys& keys, uint8_t* data, size_t size, bool decrypt) {
  if (decrypt)
    keys.DecryptBuffer(data, size);
  else
    keys.EncryptBuffer(data, size);
}

uint8_t ZipCheckByte(uint16_t flags, uint32_t crc, uint32_t dos_date_time) {
  // The DOS date-time holds the date in its high half; the time word is the low half.
  if (flags & 0x0008) return static_cast<uint8_t>(dos_date_time >> 8);
  return static_cast<uint8_t>(crc >> 24);
}

ZipCryptHeader MakeHeader(ZipKeys& keys, std::string_view password, uint32_t crc) {
  ZipCryptHeader header;
  FillRandom(header.data(), 10);
  header[10] = static_cast<uint8_t>(crc >> 16);
  header[11] = static_cast<uint8_t>(crc >> 24);
  keys.InitKeys(password);
  keys.EncryptBuffer(header.data(), header.size());
  return header;
}

bool CheckHeader(ZipKeys& keys, const ZipCryptHeader& header, uint8_t check_byte, std::string_view password) {
  ZipKeys k;
  k.InitKeys(password);
  ZipCryptHeader plain = header;
  k.DecryptBuffer(plain.data(), plain.size());
  if (plain[11] != check_byte) return false;
  keys = k;
  return true;
}

bool CheckHeader(ZipKeys& keys, const ZipCryptHeader& header, uint16_t flags, uint32_t crc,
                 std::string_view password, uint32_t dos_date_time) {
  return CheckHeader(keys, header, ZipCheckByte(flags, crc, dos_date_time), password);
}

std::vector<std::string> ZipPasswordForms(const std::string& utf8) {
  std::vector<std::string> forms{utf8};
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return forms;
  // A form counts only when it converts back unchanged: a character the code page lacks
  // would come out as "_", and that is some other password.
  std::string cp1252 = platform::Utf8ToCp1252(utf8);
  if (platform::Cp1252ToUtf8(cp1252) == utf8) forms.push_back(std::move(cp1252));
  std::string oem = platform::Utf8ToOem(utf8);
  if (platform::OemToUtf8(oem) == utf8 && std::find(forms.begin(), forms.end(), oem) == forms.end())
    forms.push_back(std::move(oem));
  return forms;
}

bool ZipPasswordCheck::TryAllForms(const ZipCryptHeader& header, uint8_t check_byte,
                                   const std::string& password, ZipKeys& keys) const {
  for (const std::string& form : ZipPasswordForms(password))
    if (CheckHeader(keys, header, check_byte, form)) return true;
  return false;
}

void ZipPasswordCheck::Report(Result& r, int code, const std::string& extended) const {
  ++r.reports;
  if (OnReport) OnReport(code, extended);
}

ZipPasswordCheck::Result ZipPasswordCheck::Check(const ZipCryptHeader& header, uint8_t check_byte,
                                                 const std::string& file_name, std::string& password,
                                                 std::vector<std::string>& passwords, int attempts,
                                                 const bool* cancel) const {
  Result r;
  if (TryAllForms(header, check_byte, password, r.keys)) {
    r.passed = true;
    return r;
  }
  for (const std::string& saved : passwords) {
    if (TryAllForms(header, check_byte, saved, r.keys)) {
      password = saved;
      r.passed = true;
      return r;
    }
  }
  if (!OnGetPassword) {
    Report(r, kMsgRequiredEventNotAssigned, "OnGetPassword");
    return r;
  }
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (cancel != nullptr && *cancel) break;
    bool try_again = true;
    ++r.prompts;
    OnGetPassword(file_name, password, try_again);
    if (!try_again) {
      Report(r, kMsgInvalidPassword, file_name);
      break;
    }
    if (TryAllForms(header, check_byte, password, r.keys)) {
      passwords.insert(passwords.begin(), password);
      r.passed = true;
      return r;
    }
    password.clear();
    Report(r, kMsgInvalidPassword, file_name);
  }
  return r;
}

}  // namespace orvix::zip
