#!/usr/bin/env bash
# Checks for Node.js and the system's Chromium, and installs the npm packages of the chat page's build script and
# of the browser tests into their git-ignored node_modules folders (again only when a lock file changed).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
CHROMIUM="${ORVANE_CHROMIUM:-/usr/bin/chromium}"

for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run ./orvane setup" >&2; exit 1; }
done
[ -x "$CHROMIUM" ] || { echo "missing $CHROMIUM: run ./orvane setup" >&2; exit 1; }

for dir in "$ROOT/Plugins/OrvaneAI/Tools/ChatPage" "$HERE"; do
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
done
