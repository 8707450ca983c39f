#include "engine/formats/lha/lha_methods.h"

#include <cstring>
#include <string_view>

#include "engine/codecs/lzh_decoder.h"
#include "engine/codecs/lzhuf_decoder.h"
#include "engine/codecs/lzss_decoder.h"
#include "engine/formats/lha/lha_format.h"

namespace orvix::lha {
namespace {

struct KnownId {
  const char* id;
  LhaMethod method;
};

constexpr KnownId kIds[] = {
    {"-lh0-", LhaMethod::kStored}, {"-lz4-", LhaMethod::kStored}, {"-pm0-", LhaMethod::kStored},
    {"-lh1-", LhaMethod::kLh1},    {"-lh4-", LhaMethod::kLh4},    {"-lh5-", LhaMethod::kLh5},
    {"-lh6-", LhaMethod::kLh6},    {"-lh7-", LhaMethod::kLh7},    {"-lzs-", LhaMethod::kLzs},
    {"-lz5-", LhaMethod::kLz5},    {"-lhd-", LhaMethod::kDirectory},
};

}  // namespace

LhaMethod MethodOfId(const char* five) {
  for (const KnownId& k : kIds) {
    if (std::memcmp(k.id, five, 5) == 0) return k.method;
  }
  return LhaMethod::kUnsupported;
}

std::string LhaMethodText(const LhaHeader& h, TArcType type) {
  if (std::memcmp(h.method, "-lh", 3) == 0) return MethodName(type, static_cast<uint8_t>(h.MethodChar()), {});
  std::string id(h.method, 5);
  for (char& c : id) {
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') c = '?';
  }
  return id;
}

std::unique_ptr<codecs::LzhDecoder> MakeLhaDecoder(LhaMethod method, codecs::LzhSource source, uint64_t size) {
  using codecs::LzhStaticDecoder;
  using codecs::LzssDecoder;
  switch (method) {
    case LhaMethod::kLh1:
      return std::make_unique<codecs::LzhufDecoder>(std::move(source), size);
    case LhaMethod::kLh4:
      return std::make_unique<LzhStaticDecoder>(codecs::LzhStaticParams{12, 4}, std::move(source), size);
    case LhaMethod::kLh5:
      return std::make_unique<LzhStaticDecoder>(codecs::LzhStaticParams{13, 4}, std::move(source), size);
    case LhaMethod::kLh6:
      return std::make_unique<LzhStaticDecoder>(codecs::LzhStaticParams{15, 5}, std::move(source), size);
    case LhaMethod::kLh7:
      return std::make_unique<LzhStaticDecoder>(codecs::LzhStaticParams{16, 5}, std::move(source), size);
    case LhaMethod::kLzs:
      return std::make_unique<LzssDecoder>(LzssDecoder::Variant::kLzs, std::move(source), size);
    case LhaMethod::kLz5:
      return std::make_unique<LzssDecoder>(LzssDecoder::Variant::kLz5, std::move(source), size);
    default:
      return nullptr;
  }
}

}  // namespace orvix::lha
