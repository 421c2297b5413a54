/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Included before each of musl's math sources of the native build (see CMakeLists.txt): the C
   library's <math.h> first, then the names musl's internal header declares that glibc's
   declares otherwise, moved out of the way, and musl's own "hidden". */
#include <math.h>
#define hidden __attribute__((__visibility__("hidden")))
#define __sin __isoberg_musl_sin
#define __cos __isoberg_musl_cos
#define __tan __isoberg_musl_tan
#define __sinl __isoberg_musl_sinl
#define __cosl __isoberg_musl_cosl
#define __tanl __isoberg_musl_tanl
