// Offends: a codec header from the core, include written with spaces.
#pragma once
  #  include "engine/codecs/inflate.h"
#include "platform/file.h"
