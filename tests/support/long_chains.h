// Two long chains of the native solve, each on its step's pencil-mark grid
// (top 77 step 13, top 132 step 30): too long to link in full, they are
// written in the head-linked form ("rRcC <> D = ..."). The engine's chain
// text tests and the window's paste tests both read them.
#pragma once

inline constexpr char kTop77Step13Grid[] =
    "7 1589 568 1269 13569 2359 4 125 123 159 2 456 149 7 345 156 8 13 1456 145 3 1246 156 8 12567 1257 9 "
    "2489 4789 2478 5 1689 69 3 1247 12478 358 6 457 18 2 34 1578 9 1478 234589 4589 1 489 39 7 258 245 6 "
    "12568 1578 25678 3 568 256 9 1247 12478 1258 3 2578 2789 4 259 1278 6 1278 2468 478 9 2678 68 1 278 3 5";
inline constexpr char kTop77Step13Chain[] =
    "r5c1 <> 8 =  3c1{r5,-,r6} - 3c5{r6,-,r1} - 3c6{r12,-,r5} - 4b5{a6,-,a7} - 8b5{a7,a4,a2} - "
    "1c5{r4,r1,r3} - r2c4{n1,n4,n9} - 9r1{c456,-,c2} - r6c2{n9,n48,n5} - r3c2{n5,n1,n4} - "
    "r4c2{n4,n89,n7} - r9c2{n7,n4,n8} - 8r7{c123,c5,c9} - 4r7{c9,-,c8} - 7c8{r7,r4,r3} - "
    "5c8{r3,r6,r1} - 5b2{a23,a8,a6} - r2c1{n5,n9,n1} - r2c7{n1,n5,n6} - r2c3{n6,n45,-}";
inline constexpr char kTop132Step30Grid[] =
    "459 1 2459 249 3 2458 289 6 7 8 23457 24569 1269 2457 2456 1239 2345 123459 369 23457 2469 1269 2457 "
    "24568 12389 2458 1234589 15 6 3 24 9 2457 128 278 28 7 25 1259 8 256 236 4 39 1369 49 248 2489 236 1 "
    "2367 5 2379 236 456 9 7 236 2468 2346 268 1 2458 2 3458 14568 7 468 19 3689 34589 34589 136 348 1468 5 "
    "2468 19 7 2348 23489";
inline constexpr char kTop132Step30Chain[] =
    "r5c5 <> 2 =  5r5{c5,-,c23} : r4c1{n5,-,n1} : 1r5{c3,-,c9} : 6r5{c9,c5,c6} : 3r5{c6,c9,c8} : "
    "9r5{c8,c9,c3} - 9r6{c13,-,c8} - 7r6{c8,-,c6} - 3r6{c6,c89,c4} - 3r7{c4,-,c6} - 2b8{a3,a28,a1} - "
    "6c4{r7,r6,r23} : 1c4{r23,-,r23} : 9c4{r23,-,r1} : 9b1{a13,a69,a7} : 3c1{r3,-,r9} : "
    "6c1{r9,r3,r7} : r7c7{n6,n2,n8} : r1c7{n8,n9,n2} : r4c7{n2,n18,-}";
