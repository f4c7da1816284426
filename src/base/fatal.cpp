/*
 * Throws a FatalError whose flag makes it print despite -q.
 */
#include "base/fatal.h"

void fatal_io_error(const std::string& what) { throw FatalError{"Fatal I/O Error - " + what + ".\n", true}; }
