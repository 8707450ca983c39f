#include "app/archive_rules.h"

namespace orvix {

const TExtractorRoute* ExtractorFor(TArcType type) {
  for (const TExtractorRoute& route : kExtractorRoutes) {
    if (route.types.Contains(type)) return &route;
  }
  return nullptr;
}

const TWriterRoute* WriterFor(TArcType type) {
  if (!WritableArcTypes.Contains(type)) return nullptr;
  for (const TWriterRoute& route : kWriterRoutes) {
    if (route.types.Contains(type)) return &route;
  }
  return nullptr;
}

bool ExtractorAvailable(TArcType type) {
  const TExtractorRoute* route = ExtractorFor(type);
  return route && route->component.built;
}

bool WriterAvailable(TArcType type) {
  const TWriterRoute* route = WriterFor(type);
  return route && route->component.built;
}

}  // namespace orvix
