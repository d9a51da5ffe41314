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
# LUMETRA_CONFIGURE_ONCE=1 (CI, whose sources do not change while it runs): a tree already
# configured with the same arguments is left as it is, since configuring it again (some 15 s)
# would find the same; ninja still configures again by itself when a CMake file changed.
# Elsewhere every call configures, which also batches again sources edited since.
configure() {
    local dir=$1; shift
    local record="$dir/lumetra-configured-with.txt" wanted
    wanted=$(printf '%s\n' "$@")
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@" || return
    elif [ "${LUMETRA_CONFIGURE_ONCE:-0}" = 1 ] && [ -f "$record" ] && [ "$(cat "$record")" = "$wanted" ]; then
        echo "configure: $dir is configured with these arguments already"
        return 0
    else
        cmake "$dir" "$@" >/dev/null || return
    fi
    printf '%s\n' "$wanted" >"$record"
}

# What the real home's Lumetra folders hold (path, size, modification time): a test or
# benchmark run must leave them as they were, since each program has a home of its own in the
# build tree.
home_listing() {
    local base
    for base in "${XDG_CONFIG_HOME:-$HOME/.config}" "${XDG_DATA_HOME:-$HOME/.local/share}" \
                "${XDG_CACHE_HOME:-$HOME/.cache}" "${XDG_STATE_HOME:-$HOME/.local/state}" \
                "$HOME/.config" "$HOME/.local/share" "$HOME/.cache" "$HOME/.local/state"; do
        find "$base" -maxdepth 1 -name 'Lumetra*' -exec find {} -printf '%p %s %T@\n' \; 2>/dev/null || true
    done | sort -u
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

# The children's user and system CPU seconds so far, from the shell's own count (which a
# command substitution, a new process, would not see).
children_cpu() { # children_cpu FILE
    local line
    times >"$1"
    line=$(sed -n 2p "$1")
    awk -v l="$line" 'BEGIN {
        n = split(l, f, " ")
        for (i = 1; i <= n; i++) {
            split(f[i], ms, "m"); sub("s", "", ms[2]); printf "%.3f ", ms[1] * 60 + ms[2]
        }
    }'
}

# phase <name> <kind> <command...>
# Runs the command and says what it cost: wall seconds, CPU seconds (user + system of all it
# started), peak memory. The kind is serial, parallel or tests=LOG (a ctest run, whose log
# gives each test's wall time); scripts/phases reads the record that each phase appends to
# $LUMETRA_PHASE_LOG, when set, and projects the whole onto fewer processors. PHASE_SLOTS=N
# marks a test run whose ctest -j N does not follow the processors (the JACK tests).
phase() {
    local name=$1 kind=$2; shift 2
    local log=""
    case $kind in tests=*) log=${kind#tests=}; kind=tests; rm -f "$log" ;; esac
    local before after start end rc=0 pid watcher peak tests="" scratch
    scratch=$(mktemp -d)
    children_cpu "$scratch/times" >"$scratch/before"
    before=$(cat "$scratch/before")
    start=$(date +%s.%N)
    "$@" &
    pid=$!
    python3 "$ROOT/scripts/phases" watch "$pid" >"$scratch/peak" 2>/dev/null &
    watcher=$!
    wait "$pid" || rc=$?
    wait "$watcher" || true
    end=$(date +%s.%N)
    children_cpu "$scratch/times" >"$scratch/after"
    after=$(cat "$scratch/after")
    local watched=0 queued=0
    read -r peak watched queued <"$scratch/peak" || true
    rm -rf "$scratch"
    [ -n "$log" ] && tests=$(python3 "$ROOT/scripts/phases" tests "$log")
    local status=ok
    [ $rc -eq 0 ] || status="failed ($rc)"
    local figures
    figures=$(awk -v w="${watched:-0}" -v s="$start" -v e="$end" -v b="$before" -v a="$after" 'BEGIN {
        split(b, x, " "); split(a, y, " ")
        printf "%.1f\t%.1f\t%.1f", e - s, y[1] - x[1] - w, y[2] - x[2] }')
    local wall user system
    IFS=$'\t' read -r wall user system <<<"$figures"
    echo "phase ${name}: ${status}, ${wall} s wall, $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.0f", u + s }') CPU s, peak $(( ${peak:-0} / 1024 )) MB" >&2
    if [ -n "${LUMETRA_PHASE_LOG:-}" ]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$kind" "$status" "$wall" "$user" "$system" \
            "${peak:-0}" "$tests" "${queued:-0}" "$([ "$kind" = serial ] && echo 1 || echo "$JOBS")" \
            "${PHASE_SLOTS:-}" >>"$LUMETRA_PHASE_LOG"
    fi
    return $rc
}
