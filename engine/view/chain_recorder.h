// The chain recorder: a chain written by clicking candidates.
#pragma once

inline constexpr int CHAIN_TEXT_SIZE = 800;

// The chain being recorded, NUL-terminated.
extern char g_chain_text[CHAIN_TEXT_SIZE];
