// Allowed: platform/ is where system calls live.
#include <dirent.h>
