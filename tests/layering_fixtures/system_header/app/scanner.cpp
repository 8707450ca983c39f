// Offends: the application lists a folder itself.
#include <dirent.h>
#include <string>
