#include "../sys/guard.hpp"
