#include "engine/logic/classifier.h"

char g_class_name[112];
