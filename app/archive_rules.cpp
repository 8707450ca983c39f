#include "app/archive_rules.h"

#include "engine/formats/format_list.h"

namespace orvix::app {

const TArcTypeRow& TypeRules(TArcType type) {
  return AllFormats().Type(type);
}

bool ExtractorAvailable(TArcType type) {
  const TFormatRow* family = AllFormats().Family(type);
  return family && family->make_extractor && !TypeRules(type).extractor.empty();
}

bool WriterAvailable(TArcType type) {
  const TFormatRow* family = AllFormats().Family(type);
  return family && family->make_writer && !TypeRules(type).writer.empty();
}

}  // namespace orvix::app
