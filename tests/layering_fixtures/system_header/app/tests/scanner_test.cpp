// Allowed: tests make real files and processes.
#include <unistd.h>
