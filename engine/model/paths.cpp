#include "engine/model/paths.h"

SetBits g_work_truths, g_work_links;
SetBits* g_cur_truths = &g_work_truths;
SetBits* g_cur_links = &g_work_links;
int g_path_count;
int g_cur_path;
