#include "sys/interrupt.hpp"

#include "sys/guard_link.hpp"
