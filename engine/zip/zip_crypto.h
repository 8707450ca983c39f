// Traditional PKWARE encryption of ZIP entries (PKWARE's APPNOTE.TXT, "Traditional PKWARE
// Encryption"): three 32-bit keys updated with every plain byte through the CRC-32 table,
// the 12-byte encryption header, and the fixed-key form used to scramble ZIP headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvix::zip {

struct ZipKeyValues {
  uint32_t key0;
  uint32_t key1;
  uint32_t key2;
  bool operator==(const ZipKeyValues&) const = default;
};

// The initial keys every password starts from (published in the application note).
inline constexpr ZipKeyValues kZipPasswordInitialKeys{0x12345678, 0x23456789, 0x34567890};

// Built-in default of the header-scrambling key setting (archives with "PL" signatures).
// Scrambling hides nothing from anyone who reads this line; it exists for compatibility,
// so these are a setting with a default value, not a secret. Reader and writer must use
// the same three values.
inline constexpr ZipKeyValues kDefaultHeaderScrambleKeys{0x4F525658, 0x2D5A4950, 0x48445253};

// The cipher state of one entry (or one scrambled record).
class ZipKeys {
 public:
  ZipKeys() : ZipKeys(kZipPasswordInitialKeys) {}
  explicit ZipKeys(ZipKeyValues v) : k0_(v.key0), k1_(v.key1), k2_(v.key2) {}

  // Resets to the initial keys and feeds the password's bytes as given.
  void InitKeys(std::string_view password);
  void UpdateKeys(uint8_t plain);
  // The next keystream byte (from the low 16 bits of key 2).
  uint8_t DecryptByte() const {
    uint32_t t = (k2_ & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  // In place. Encryption updates the keys with each plain byte; decryption with each byte
  // it recovers.
  void EncryptBuffer(uint8_t* data, size_t size);
  void DecryptBuffer(uint8_t* data, size_t size);

  ZipKeyValues Values() const { return {k0_, k1_, k2_}; }

 private:
  uint32_t k0_, k1_, k2_;
};

// Runs the keystream over a header record or name (scrambled headers): the caller starts
// `keys` from the header-scrambling setting for each record and keeps it for the name.
void ScrambleBuffer(ZipKeys& keys, uint8_t* data, size_t size, bool decrypt);

// The 12-byte encryption header stored before an encrypted entry's data:
//
//   0                                       10      11
//  +---------------------------------------+-------+-------+
//  | 10 random bytes                       | CRC   | check |
//  |                                       | 16-23 | byte  |
//  +---------------------------------------+-------+-------+
//
// The check byte is bits 24-31 of the CRC, or the high byte of the DOS time when the entry
// was written with general-purpose flag bit 3 (CRC not known before the data).
inline constexpr size_t kZipCryptHeaderSize = 12;
using ZipCryptHeader = std::array<uint8_t, kZipCryptHeaderSize>;

// The check byte an entry's header must decrypt to.
uint8_t ZipCheckByte(uint16_t flags, uint32_t crc, uint32_t dos_date_time);

// Makes the encrypted header for an entry with this CRC; the random bytes come from the
// operating system's random source. `keys` is left ready to encrypt the entry's data.
ZipCryptHeader MakeHeader(ZipKeys& keys, std::string_view password, uint32_t crc);

// Decrypts a stored header with `password` and compares its last byte with the check byte.
// On success `keys` is ready to decrypt the entry's data.
bool CheckHeader(ZipKeys& keys, const ZipCryptHeader& header, uint8_t check_byte, std::string_view password);
bool CheckHeader(ZipKeys& keys, const ZipCryptHeader& header, uint16_t flags, uint32_t crc,
                 std::string_view password, uint32_t dos_date_time);

// The byte strings a UTF-8 password is tried as: itself, then its Windows-1252 and OEM code
// page (CP437 unless configured) forms where they exist and differ: archives made on
// Windows store those bytes.
std::vector<std::string> ZipPasswordForms(const std::string& utf8);

// The password tries of one encrypted entry, as the extractor makes them: the current
// password, then each of the saved passwords, then up to `attempts` prompts. Each try takes
// every form of the password before it counts as a failure.
class ZipPasswordCheck {
 public:
  // OnGetPassword(FileName, Password, TryAgain): TryAgain is preset true; false gives up.
  std::function<void(const std::string& file_name, std::string& password, bool& try_again)> OnGetPassword;
  // Each failure to report, with the message code and its extra text (the event's name for
  // kMsgRequiredEventNotAssigned); the component passes it on to OnError.
  std::function<void(int code, const std::string& extended)> OnReport;

  struct Result {
    bool passed = false;
    ZipKeys keys;     // positioned after the header when passed
    int prompts = 0;  // OnGetPassword calls
    int reports = 0;  // failures reported
  };

  // `password` and `passwords` are the component's Password and Passwords: a saved
  // password that passes becomes the current one, a prompted one that passes is also put
  // at the front of the saved list, a prompted one that fails is cleared.
  Result Check(const ZipCryptHeader& header, uint8_t check_byte, const std::string& file_name,
               std::string& password, std::vector<std::string>& passwords, int attempts,
               const bool* cancel = nullptr) const;

 private:
  bool TryAllForms(const ZipCryptHeader& header, uint8_t check_byte, const std::string& password,
                   ZipKeys& keys) const;
  void Report(Result& r, int code, const std::string& extended) const;
};

}  // namespace orvix::zip
