// Shared by the runner and the guard, and including the guard back.
#pragma once

#include <sys/interrupt.hpp>
