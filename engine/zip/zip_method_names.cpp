#include "engine/zip/zip_method_names.h"

#include <string_view>

#include "engine/zip/zip_directory_walk.h"

namespace orvix::zip {
namespace {

// The methods of PKWARE's application note (4.4.5) by the names peers list them with.
constexpr NamedMethod kNames[] = {
    {0, "Stored"},   {1, "Shrunk"},   {2, "Reduce-1"},     {3, "Reduce-2"}, {4, "Reduce-3"},
    {5, "Reduce-4"}, {6, "Imploded"}, {7, "Tokened"},      {10, "DCL-implode"}, {12, "BZip2"},
    {14, "LZMA"},    {93, "Zstd"},    {95, "XZ"},          {97, "WavPack"}, {98, "PPMd"},
    {99, "AES"}};

constexpr int kDeflate = 8;
constexpr int kDeflate64 = 9;

}  // namespace

std::string ZipMethodName(TArcType, int method, const MethodNameFacts& facts) {
  if (method == kDeflate || method == kDeflate64) {
    return std::string(DeflateEffortName(method == kDeflate64, facts.flags));
  }
  return NameFromList(kNames, method, (facts.external_attributes & 0x10) != 0);
}

std::string MethodNameOf(const ZipEntryRecord& r) {
  MethodNameFacts facts;
  facts.flags = r.header.flags;
  facts.external_attributes = r.header.external_attributes;
  const AesBlock& aes = r.extras.aes;
  if (r.header.method != kMethodAes || !aes.present || aes.KeyBits() == 0) return ZipMethodName(atZip, r.header.method, facts);
  // The method inside is named plainly: the effort flags describe the encryption's method here.
  std::string inner;
  if (aes.method == kDeflate) {
    inner = "Deflate";
  } else if (aes.method == kDeflate64) {
    inner = "Deflate64";
  } else {
    inner = NameFromList(kNames, aes.method);
  }
  return "AES-" + std::to_string(aes.KeyBits()) + " " + inner;
}

}  // namespace orvix::zip
