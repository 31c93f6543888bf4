#include <signal.h>
#include <sys/types.h>

#include <cli/output.hpp>
