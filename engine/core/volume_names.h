// Names of the volumes of a multi-volume archive: which volume a file is, and what the next one
// is called (ZIP split sets, RAR, ARJ and ACE volume sets).
#pragma once

#include <string>

#include "engine/core/arc_type.h"

namespace orvix {

struct VolumePosition {
  int number = 0;   // 0 for the first volume of most sets; ARJ counts from 1
  char letter = 0;  // the letter further volume names are built with; 0 when the type has none
};

// The volume a file name stands for. The letter starts as "C" (ACE), "a" (ARJ), "j" (JAR) or
// "q" (RAR); only the trailing run of digits of the extension counts (at most nine digits), and
// when the extension ends in a digit its first character becomes the letter: "archive.a05" is
// ARJ volume 6 with the letter "a"; "archive.rar" is volume 0 with the letter "q".
VolumePosition VolumeOf(const std::string& path, TArcType type);

// The name of volume n after the given one. RAR's newer naming keeps the width of the number
// ("set.part01.rar" -> "set.part02.rar"); the classic naming counts .r00 .. .r99, then moves the
// letter on (.s00). letter is updated as the classic naming advances it. A negative n gives "".
std::string VolumeFileName(const std::string& name, int n, TArcType type, char& letter);

}  // namespace orvix
