#include "engine/logic/classifier.h"

char g_class_name[112];

uint8_t g_als_set_marks[326];
