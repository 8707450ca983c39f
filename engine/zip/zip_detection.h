// How ZIP archives are recognised: by their record signatures at the start, by stubs that put
// a local header at a known offset, by the end record at the end of any file, and in a scan.
#pragma once

#include <string>

#include "engine/core/detection_probes.h"

namespace orvix::zip {

extern const TDetectionProbes kZipDetection;

// The spanned-disk test: a ZIP volume on a removable medium labelled "PKBACK#" is atZipDS, one
// anywhere else atZipMV; a failed drive query gives atNA.
TArcType SpannedDiskType(const std::string& path, const DetectorServices& services);

}  // namespace orvix::zip
