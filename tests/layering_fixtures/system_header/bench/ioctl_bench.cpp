// Offends: a Linux header in the benchmarks.
#include <linux/fs.h>
