#include "engine/zip/zip_aes.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <new>
#include <string>

namespace orvix::zip {
namespace {

constexpr std::size_t kBlock = 16;
// Counter blocks encrypted per libcrypto call.
constexpr std::size_t kBatchBlocks = 256;

const EVP_CIPHER* EcbCipher(std::size_t key_size) {
  switch (key_size) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    default:
      return EVP_aes_256_ecb();
  }
}

}  // namespace

struct AesEntryCipher::Contexts {
  EVP_CIPHER_CTX* aes = nullptr;
  EVP_MAC* mac_algorithm = nullptr;
  EVP_MAC_CTX* mac = nullptr;
  std::array<uint8_t, kBatchBlocks * kBlock> counters{};
  std::array<uint8_t, kBatchBlocks * kBlock> keystream{};

  ~Contexts() {
    EVP_MAC_CTX_free(mac);
    EVP_MAC_free(mac_algorithm);
    EVP_CIPHER_CTX_free(aes);
  }
};

std::size_t AesSaltSize(uint8_t strength) {
  return strength >= 1 && strength <= 3 ? 4u + 4u * strength : 0;
}
std::size_t AesKeySize(uint8_t strength) {
  return strength >= 1 && strength <= 3 ? 8u + 8u * strength : 0;
}

AesKeyMaterial DeriveAesKeys(std::string_view password, std::span<const uint8_t> salt, uint8_t strength) {
  AesKeyMaterial keys;
  keys.strength = strength;
  const std::size_t key_size = AesKeySize(strength);
  std::vector<uint8_t> derived(2 * key_size + kAesCheckSize);
  if (key_size == 0 || salt.size() != AesSaltSize(strength) ||
      PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), kAesIterations, static_cast<int>(derived.size()),
                             derived.data()) != 1) {
    throw std::bad_alloc();
  }
  keys.key.assign(derived.begin(), derived.begin() + static_cast<std::ptrdiff_t>(key_size));
  keys.mac_key.assign(derived.begin() + static_cast<std::ptrdiff_t>(key_size),
                      derived.begin() + static_cast<std::ptrdiff_t>(2 * key_size));
  std::copy_n(derived.end() - kAesCheckSize, kAesCheckSize, keys.check.begin());
  std::fill(derived.begin(), derived.end(), uint8_t{0});
  return keys;
}

std::optional<AesKeyMaterial> MatchAesPassword(const std::vector<std::string>& forms,
                                               std::span<const uint8_t> salt,
                                               std::span<const uint8_t, kAesCheckSize> check,
                                               uint8_t strength) {
  if (AesSaltSize(strength) == 0 || salt.size() != AesSaltSize(strength)) return std::nullopt;
  for (const std::string& form : forms) {
    AesKeyMaterial keys = DeriveAesKeys(form, salt, strength);
    if (std::equal(keys.check.begin(), keys.check.end(), check.begin())) return keys;
  }
  return std::nullopt;
}

AesEntryCipher::AesEntryCipher(const AesKeyMaterial& keys) : c_(std::make_unique<Contexts>()) {
  c_->aes = EVP_CIPHER_CTX_new();
  c_->mac_algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  c_->mac = c_->mac_algorithm ? EVP_MAC_CTX_new(c_->mac_algorithm) : nullptr;
  if (!c_->aes || !c_->mac) throw std::bad_alloc();
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  if (EVP_EncryptInit_ex(c_->aes, EcbCipher(keys.key.size()), nullptr, keys.key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(c_->aes, 0) != 1 ||
      EVP_MAC_init(c_->mac, keys.mac_key.data(), keys.mac_key.size(), params) != 1) {
    throw std::bad_alloc();
  }
  used_ = c_->keystream.size();
}

AesEntryCipher::~AesEntryCipher() = default;

// The next batch of counter blocks: each block holds the counter as a little-endian number.
void AesEntryCipher::NextKeystream() {
  for (std::size_t b = 0; b < kBatchBlocks; ++b) {
    ++counter_;
    uint8_t* block = c_->counters.data() + b * kBlock;
    for (std::size_t i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(counter_ >> (8 * i));
  }
  int written = 0;
  if (EVP_EncryptUpdate(c_->aes, c_->keystream.data(), &written, c_->counters.data(),
                        static_cast<int>(c_->counters.size())) != 1) {
    throw std::bad_alloc();
  }
  used_ = 0;
}

void AesEntryCipher::ApplyKeystream(uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (used_ == c_->keystream.size()) NextKeystream();
    const std::size_t n = std::min(size, c_->keystream.size() - used_);
    const uint8_t* k = c_->keystream.data() + used_;
    for (std::size_t i = 0; i < n; ++i) data[i] ^= k[i];
    data += n;
    size -= n;
    used_ += n;
  }
}

void AesEntryCipher::Authenticate(const uint8_t* data, std::size_t size) {
  if (size > 0) EVP_MAC_update(c_->mac, data, size);
}

void AesEntryCipher::Encrypt(uint8_t* data, std::size_t size) {
  ApplyKeystream(data, size);
  Authenticate(data, size);
}

void AesEntryCipher::Decrypt(uint8_t* data, std::size_t size) {
  Authenticate(data, size);
  ApplyKeystream(data, size);
}

std::array<uint8_t, kAesMacSize> AesEntryCipher::Mac() {
  std::array<uint8_t, EVP_MAX_MD_SIZE> full{};
  std::size_t length = 0;
  EVP_MAC_final(c_->mac, full.data(), &length, full.size());
  std::array<uint8_t, kAesMacSize> mac{};
  std::copy_n(full.begin(), kAesMacSize, mac.begin());
  return mac;
}

}  // namespace orvix::zip
