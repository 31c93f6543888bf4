#pragma once

#include "sys/guard.hpp"
