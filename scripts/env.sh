# Sourced by the scripts: one build environment for every tree.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$ROOT"
# Debug trees embed the build folder in their hash unless told not to: without this, no
# two clones or worktrees share a cached object.
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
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
