#!/usr/bin/env bash
# Sets up the machine, builds, and runs the bench's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh linux32
exec scripts/demo-job.sh "$@"
