/*
 * Holds the flags, lists and logic name of the last evaluation, and hands them to an EngineState
 * object.
 */
#include "engine/model/results.h"
#include "engine/model/engine_state.h"

#include <cstdio>

uint8_t g_result_flag_store[NCANDS];
uint8_t* g_result_flags = g_result_flag_store;
int g_elim_count;
int16_t g_elim_list[MAX_ELIM_LIST];
int g_assign_count;
int16_t g_assign_list[MAX_ASSIGN_LIST];
CanSet g_ext_elim_cans;

char g_class_name[CLASS_NAME_SIZE];

namespace {
const EngineState kState{g_assign_count, g_assign_list, g_class_name, g_elim_count, g_elim_list,
                          g_ext_elim_cans, g_result_flag_store, g_result_flags};
}  // namespace

// The "%s" keeps percent signs in text literal; snprintf cuts at 111 characters and adds the
// terminator.
void name_logic(const char* text) { std::snprintf(g_class_name, sizeof g_class_name, "%s", text); }
