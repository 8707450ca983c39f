// Names of ZIP compression methods as the method column shows them.
#pragma once

#include <string>

#include "engine/core/arc_type.h"
#include "engine/core/method_names.h"

namespace orvix::zip {

struct ZipEntryRecord;

// The namer of the ZIP row: "Stored", "DeflateN" (deflate by its effort flags), "BZip2", ...;
// "<Dir>" for a directory entry of an unnamed method, "Unsupported" for the rest.
std::string ZipMethodName(TArcType type, int method, const MethodNameFacts& facts);

// The name of an entry's method, with the method inside a ZIP AES entry ("AES-256 Deflate").
std::string MethodNameOf(const ZipEntryRecord& r);

}  // namespace orvix::zip
