// Offends: the core's tests are held to the same rule.
#include "engine/formats/lha/lha_records.h"
