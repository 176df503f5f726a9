#!/usr/bin/env bash
# Format Graph against general layered layout programs (dagre, elkjs, Graphviz dot) on the same Blueprint-like
# graphs, all scored by one program. Peers are installed when absent (npm packages into .peers/ here, which git
# ignores; Debian's graphviz); a peer that cannot be installed or run is skipped with a message.
# Usage: compare.sh BUILD_DIR   (run by `./orvane bench layout`)
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD_DIR="$1"
TOOL="$BUILD_DIR/bin/LayoutPeers"
WORK="$BUILD_DIR/layout-peers"
export PEERS_DIR="$HERE/.peers"
PEER_TIMEOUT="${ORVANE_PEER_TIMEOUT:-600}"
log() { printf '[layout peers] %s\n' "$*" >&2; }

install_npm_peers() {
  [ -d "$PEERS_DIR/node_modules/@dagrejs/dagre" ] && [ -d "$PEERS_DIR/node_modules/elkjs" ] && return 0
  if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
    log "node and npm are not installed: dagre and elkjs are skipped"
    return 1
  fi
  mkdir -p "$PEERS_DIR"
  log "installing @dagrejs/dagre and elkjs into $PEERS_DIR"
  npm install --prefix "$PEERS_DIR" --no-audit --no-fund --silent @dagrejs/dagre elkjs >/dev/null 2>&1 \
    || { log "npm could not install @dagrejs/dagre and elkjs: they are skipped"; return 1; }
}

install_graphviz() {
  command -v dot >/dev/null && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  log "installing graphviz"
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends graphviz; } >/dev/null 2>&1
  command -v dot >/dev/null || { log "graphviz could not be installed: dot is skipped"; return 1; }
}

# Lays GRAPH out with one program into OUT and appends its scored line (or why it has none) to the scores file.
run_program() {
  local nodes="$1" program="$2" graph="$3" out="$4"; shift 4
  timeout "$PEER_TIMEOUT" "$@" "$graph" "$out" >/dev/null 2>"$out.err"
  local status=$?
  if [ "$status" -eq 0 ] && [ -s "$out" ]; then
    printf '%s\t%s\t%s\n' "$nodes" "$program" "$("$TOOL" score "$graph" "$out")" >>"$WORK/scores.tsv"
  else
    local reason="failed: $(tail -n 1 "$out.err" 2>/dev/null)"
    [ "$status" -eq 124 ] && reason="no result within ${PEER_TIMEOUT} s"
    printf '%s\t%s\t%s\n' "$nodes" "$program" "$reason" >>"$WORK/scores.tsv"
  fi
}

[ -x "$TOOL" ] || { log "$TOOL is missing (build the bench target)"; exit 1; }
rm -rf "$WORK" && mkdir -p "$WORK"
"$TOOL" generate "$WORK" || exit 1
HAVE_NPM=0; install_npm_peers && HAVE_NPM=1
HAVE_DOT=0; install_graphviz && command -v node >/dev/null && HAVE_DOT=1

for nodes in 100 500 2000 10000; do
  graph="$WORK/graph-$nodes.json"
  log "$nodes nodes"
  run_program "$nodes" ours "$graph" "$WORK/ours-$nodes.json" "$TOOL" ours
  if [ "$HAVE_NPM" = 1 ]; then
    run_program "$nodes" dagre "$graph" "$WORK/dagre-$nodes.json" node "$HERE/dagre.js"
    run_program "$nodes" elkjs "$graph" "$WORK/elkjs-$nodes.json" node "$HERE/elk.js"
  fi
  [ "$HAVE_DOT" = 1 ] && run_program "$nodes" graphviz "$graph" "$WORK/graphviz-$nodes.json" node "$HERE/graphviz.js"
done
"$TOOL" table "$WORK/scores.tsv"
