#include "engine/formats/format_list.h"

#include "engine/formats/ace/ace_format.h"
#include "engine/formats/arc/arc_format.h"
#include "engine/formats/arj/arj_format.h"
#include "engine/formats/blakhole/blakhole_format.h"
#include "engine/formats/cab/cab_format.h"
#include "engine/formats/gzip/gzip_format.h"
#include "engine/formats/ha/ha_format.h"
#include "engine/formats/lha/lha_format.h"
#include "engine/formats/msgz/msgz_format.h"
#include "engine/formats/mscompress/mscompress_format.h"
#include "engine/formats/rar/rar_format.h"
#include "engine/formats/tar/tar_format.h"
#include "engine/formats/uue/uue_format.h"
#include "engine/formats/zoo/zoo_format.h"
#include "engine/zip/zip_format.h"

namespace orvix {

const TFormatTable& AllFormats() {
  static const TFormatTable kTable({
      &ace::kAceFormat,
      &arc::kArcFormat,
      &arj::kArjFormat,
      &blakhole::kBlakHoleFormat,
      &cab::kCabFormat,
      &gzip::kGZipFormat,
      &ha::kHaFormat,
      &lha::kLhaFormat,
      &msgz::kMsGZFormat,
      &rar::kRarFormat,
      &tar::kTarFormat,
      &uue::kUueFormat,
      &zip::kZipFormat,
      &zoo::kZooFormat,
      &mscompress::kMsCompressFormat,
  });
  return kTable;
}

}  // namespace orvix
