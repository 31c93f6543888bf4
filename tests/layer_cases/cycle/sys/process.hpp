#pragma once

#include "sys/outcome.hpp"
