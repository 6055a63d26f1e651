#pragma once
// The kill harness lives with the data layer's test helpers; the data-set tests include it by this name.
#include "data/kill_runs.h"
