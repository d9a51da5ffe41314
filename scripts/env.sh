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
configure() {
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    else
        cmake "$dir" "$@" >/dev/null
    fi
}

# build <build dir> <cmake --build args...>
# LUMETRA_WERROR=ON (as .ci/run sets it) fails the build when the compiler or linker warned.
# The log is read rather than -Werror passed, so CI's compile commands stay those of every
# other build and keep hitting the shared cache, which replays a cached unit's warnings too.
build() {
    local dir=$1; shift
    if [ "${LUMETRA_WERROR:-OFF}" != ON ]; then
        cmake --build "$dir" "$@"
        return
    fi
    local log="$dir/build-output.log"
    cmake --build "$dir" "$@" 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
    # -Wtsan only says that ThreadSanitizer cannot see atomic fences: a limit of the tool,
    # which the ThreadSanitizer tree states for every unit using one.
    local warnings
    warnings=$(grep 'warning:' "$log" | grep -v -- '\[-Wtsan\]' | sort -u || true)
    if [ -n "$warnings" ]; then
        echo "build: warnings are errors here (LUMETRA_WERROR=ON):" >&2
        echo "$warnings" >&2
        return 1
    fi
}
