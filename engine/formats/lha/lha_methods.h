// The methods LHA archives name by their five-character id, matched whole: -lh0-, -lz4- and
// -pm0- are stored; -lh1- is LZHUF; -lh4- to -lh7- the static-Huffman scheme; -lzs- and -lz5-
// LArc's LZSS; -lhd- a directory. Every other id (-lh2-, -lh3-, -lhx-, -pm1-, -pm2-, ...) is
// one we do not decode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/codecs/lzh_bit_reader.h"
#include "engine/core/arc_type.h"
#include "engine/formats/lha/lha_headers.h"

namespace orvix::lha {

enum class LhaMethod : uint8_t { kStored, kLh1, kLh4, kLh5, kLh6, kLh7, kLzs, kLz5, kDirectory, kUnsupported };

LhaMethod MethodOfId(const char* five);

// The method column: "Frozen-5" and the like for -lh?- ids, the id itself for the others.
std::string LhaMethodText(const LhaHeader& h, TArcType type);

// The decoder of a compressed method; null for stored, directory and unsupported ones.
std::unique_ptr<codecs::LzhDecoder> MakeLhaDecoder(LhaMethod method, codecs::LzhSource source, uint64_t size);

}  // namespace orvix::lha
