// The streams an encrypted entry's data passes through: decryption of an AES entry's bytes
// between the check value and the MAC as an entry stream reads them, and encryption of what a
// writer's compressor puts out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/custom_stream.h"
#include "engine/core/stream32.h"
#include "engine/zip/zip_aes.h"

namespace orvix::zip {

// The encrypted data of one entry, from `start` in the archive for `size` bytes (the MAC
// follows), read as plain bytes. Going back re-reads from the start, since the MAC must see
// every byte in order; a seek is carried out only by the next read, so the seek an entry
// stream makes when it is dropped costs nothing.
class TAesDecryptStream : public TStream32 {
 public:
  TAesDecryptStream(TStream32& archive, int64_t start, int64_t size, const AesKeyMaterial& keys);
  ~TAesDecryptStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return -1; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return size_; }
  const char* ClassName() const override { return "TAesDecryptStream"; }

  // Reads whatever encrypted bytes the reader left, then the stored MAC, and compares. The
  // answer is kept: later calls return it again.
  bool MacMatches();

 private:
  int64_t ReadAt(int64_t position, uint8_t* buffer, int64_t count);
  void Restart();

  TStream32& archive_;
  const int64_t start_;
  const int64_t size_;
  const AesKeyMaterial keys_;
  std::unique_ptr<AesEntryCipher> cipher_;
  int64_t done_ = 0;     // bytes through the cipher
  int64_t wanted_ = 0;   // where the next read starts
  int mac_result_ = -1;  // -1 not checked, 0 failed, 1 passed
};

// Write-only: bytes written are encrypted by `encrypt` and go on to `out`; positions are
// `out`'s, since the ciphers keep lengths. What compresses into an encrypted entry writes here.
class TEncryptingStream : public TStream32 {
 public:
  TEncryptingStream(TStream32& out, TEncryptFn encrypt) : out_(out), encrypt_(std::move(encrypt)) {}

  int64_t Read(void*, int64_t) override { return -1; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return out_.Seek(offset, origin); }
  const char* ClassName() const override { return "TEncryptingStream"; }

 private:
  TStream32& out_;
  TEncryptFn encrypt_;
  std::vector<uint8_t> scratch_;
};

}  // namespace orvix::zip
