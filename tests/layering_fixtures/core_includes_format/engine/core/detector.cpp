// Offends: the core reaches into the ZIP folder.
#include "engine/core/mask.h"
#include "engine/zip/end_record_search.h"
