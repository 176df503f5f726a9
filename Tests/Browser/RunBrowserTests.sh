#!/usr/bin/env bash
# The browser tests: the committed chat page is what its build script makes, then the page in headless Chromium.
# Usage: RunBrowserTests.sh <build folder>. Screenshots go to <build folder>/BrowserArtifacts.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${1:?build folder}"
PAGE_TOOLS="$ROOT/Plugins/OrvaneAI/Tools/ChatPage"
ARTIFACTS="$BUILD/BrowserArtifacts"
bash "$HERE/InstallNodePackages.sh"

rebuilt="$(mktemp --suffix=.html)"
trap 'rm -f "$rebuilt"' EXIT
node "$PAGE_TOOLS/build.mjs" "$rebuilt" >/dev/null
if ! cmp -s "$rebuilt" "$ROOT/Plugins/OrvaneAI/Config/ui.html"; then
  echo "Config/ui.html is not what Tools/ChatPage builds: run 'node Plugins/OrvaneAI/Tools/ChatPage/build.mjs' and commit it" >&2
  exit 1
fi

rm -rf "$ARTIFACTS" && mkdir -p "$ARTIFACTS"
node "$HERE/BrowserTests.mjs" "$ROOT/Plugins/OrvaneAI/Config/ui.html" "$ARTIFACTS" "${ORVANE_BROWSER_MODE_HOST:-$BUILD/bin/BrowserModeHost}" \
  "$BUILD/bin/EditorHost" "$BUILD/Plugins/OrvaneAI" "$ROOT/Samples/DemoProject"
echo "screenshots: $ARTIFACTS"
