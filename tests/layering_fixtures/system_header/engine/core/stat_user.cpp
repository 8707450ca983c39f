// Offends: a sys/ header in the engine, include written with spaces.
# include <sys/stat.h>
