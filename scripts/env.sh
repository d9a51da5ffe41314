# Sourced by the scripts: one build environment for every tree.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$ROOT"
# Debug trees embed the build folder in their hash unless told not to: without this, no
# two clones or worktrees share a cached object.
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The test programs compile against a precompiled header: ccache caches those units only when
# it may ignore the header's build-time macros and its fresh modification time.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
JOBS=${LUMETRA_JOBS:-$(nproc 2>/dev/null || echo 2)}

# configure <build dir> <cmake args...>
# LUMETRA_WERROR=ON (as .ci/run sets it) makes every warning an error; a local build with a
# newer compiler keeps building when that compiler learns a new warning.
configure() {
    local dir=$1; shift
    set -- "$@" -DLUMETRA_WERROR="${LUMETRA_WERROR:-OFF}"
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    else
        cmake "$dir" "$@" >/dev/null
    fi
}
