// AES encryption of ZIP entries (the public AE-1/AE-2 description): method 99 with the
// 0x9901 extra block naming the real method and the key strength; before the data a salt and a
// 2-byte password check value, after it the first 10 bytes of an HMAC-SHA1 over the encrypted
// data:
//
//  +----------------------+-------+--------------------------------+-----------+
//  | salt (8, 12, 16)     | check | data, AES in counter mode      | MAC (10)  |
//  +----------------------+-------+--------------------------------+-----------+
//
// Keys come from PBKDF2-HMAC-SHA1 (1,000 iterations over the salt): the AES key, the MAC key of
// the same length, then the check value. The counter is a 128-bit little-endian number that
// starts at 1 for the first 16 bytes. AE-2 entries store CRC 0 and rely on the MAC alone.
// AES, SHA-1, HMAC and PBKDF2 are OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvix::zip {

inline constexpr std::size_t kAesCheckSize = 2;
inline constexpr std::size_t kAesMacSize = 10;
inline constexpr int kAesIterations = 1000;
inline constexpr uint16_t kAesVersionAe1 = 1;
inline constexpr uint16_t kAesVersionAe2 = 2;
inline constexpr uint16_t kAesVersionNeeded = 51;
// Below this size a written entry is AE-2: the CRC of a few bytes would give them away.
inline constexpr uint64_t kAesCrcHiddenBelow = 20;

// By the block's strength (1, 2, 3); 0 for anything else.
std::size_t AesSaltSize(uint8_t strength);
std::size_t AesKeySize(uint8_t strength);

struct AesKeyMaterial {
  uint8_t strength = 0;
  std::vector<uint8_t> key;
  std::vector<uint8_t> mac_key;
  std::array<uint8_t, kAesCheckSize> check{};
};

// The keys a password gives with this salt; the salt's size must be AesSaltSize(strength).
AesKeyMaterial DeriveAesKeys(std::string_view password, std::span<const uint8_t> salt, uint8_t strength);

// The keys for the first form of the password whose check value matches, if any.
std::optional<AesKeyMaterial> MatchAesPassword(const std::vector<std::string>& forms,
                                               std::span<const uint8_t> salt,
                                               std::span<const uint8_t, kAesCheckSize> check,
                                               uint8_t strength);

// The cipher state of one entry: the counter-mode keystream and the running MAC. Throws
// std::bad_alloc when libcrypto cannot set up its contexts.
class AesEntryCipher {
 public:
  explicit AesEntryCipher(const AesKeyMaterial& keys);
  ~AesEntryCipher();
  AesEntryCipher(const AesEntryCipher&) = delete;
  AesEntryCipher& operator=(const AesEntryCipher&) = delete;

  // In place. The MAC covers the encrypted bytes: taken after encrypting, before decrypting.
  void Encrypt(uint8_t* data, std::size_t size);
  void Decrypt(uint8_t* data, std::size_t size);
  // Authenticates bytes that are not decrypted (skipped data).
  void Authenticate(const uint8_t* data, std::size_t size);
  // The stored MAC: the first 10 bytes of the HMAC so far. Ends the MAC; call once.
  std::array<uint8_t, kAesMacSize> Mac();

 private:
  void ApplyKeystream(uint8_t* data, std::size_t size);
  void NextKeystream();

  struct Contexts;
  std::unique_ptr<Contexts> c_;
  uint64_t counter_ = 0;
  std::size_t used_ = 0;  // keystream bytes used of the current batch
};

}  // namespace orvix::zip
