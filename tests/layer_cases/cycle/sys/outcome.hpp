#pragma once

#include "base/text.hpp"
#include "process.hpp"
