// Names of the volumes of a multi-volume archive: which volume a file is, and what the next one
// is called. How a family names its volumes is part of its row of the format table.
#pragma once

#include <string>
#include <string_view>

namespace orvix {

struct TVolumeNaming {
  char letter = 0;                             // the letter further names start with; 0: none
  std::string_view default_extension = "Zip";  // taken for a file name without an extension
  int first_number = 0;                        // the number of a name without digits (ARJ: 1)
  bool part_names = false;  // "set.part01.rar" naming, and .r00 .. .r99 moving on to .s00
};

struct VolumePosition {
  int number = 0;   // 0 for the first volume of most sets; ARJ counts from 1
  char letter = 0;  // the letter further volume names are built with; 0 when the type has none
};

// The volume a file name stands for. Only the trailing run of digits of the extension counts (at
// most nine digits), and when the extension ends in a digit its first character becomes the
// letter: "archive.a05" is ARJ volume 6 with the letter "a"; "archive.rar" is volume 0 with the
// letter "q".
VolumePosition VolumeOf(const std::string& path, const TVolumeNaming& naming);

// The name of volume n after the given one. RAR's newer naming keeps the width of the number
// ("set.part01.rar" -> "set.part02.rar"); the classic naming counts .r00 .. .r99, then moves the
// letter on (.s00). letter is updated as the classic naming advances it. A negative n gives "".
std::string VolumeFileName(const std::string& name, int n, const TVolumeNaming& naming, char& letter);

}  // namespace orvix
