/* glibc applies packed relative relocations (DT_RELR) only to a program that asks for its
   version GLIBC_ABI_DT_RELR, and refuses to start one that has them without it. GNU ld 2.38
   and later write that version need themselves; lld 14 does not, so the program refers to the
   symbol glibc defines in that version, which makes the linker write it. The reference is
   weak: a glibc without the version never gets here, since the build packs only where a probe
   program started (cmake/LumetraProgramLayout.cmake). */
extern const char GLIBC_ABI_DT_RELR[] __attribute__((weak));
const char* const lumetra_glibc_relr_marker = GLIBC_ABI_DT_RELR;
