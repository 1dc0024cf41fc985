// Single-digit patterns: fish, fins and kraken.
#pragma once

#include "engine/model/cans.h"

// The fin candidates the last fin search found, as cans.
extern CanSet g_fin_cans;
