/*
 * Provides the storage for the candidate unions of the ALS list.
 */
#include "engine/logic/als.h"

CanSet g_als_cans[MAX_ALS + 1];
