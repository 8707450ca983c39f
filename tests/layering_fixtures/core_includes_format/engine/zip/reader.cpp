// Allowed: a format may use a codec.
#include "engine/codecs/inflate.h"
