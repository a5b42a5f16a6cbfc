#!/usr/bin/env bash
# Sets up the machine, builds, and starts QV Player in the program's own folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
exec ./qvplayer
