#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded database.
# The data folder is $ZENTAVO_DATA_DIR when set, otherwise the per-user data folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
build="${ZENTAVO_BUILD_DIR:-$here/build}"
# Qt warns on every start when the per-user runtime folder is not set (a bare session or a container).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d)"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the program under xvfb-run (a virtual screen)."
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/zentavo" "$@"
fi
exec "$build/zentavo" "$@"
