#!/usr/bin/env bash
# Format Graph against general layered layout programs (dagre, elkjs, Graphviz dot) on the same Blueprint-like graphs
# of several shapes generated from a seed, all scored by one program and printed shape by shape under the goal line.
# Every peer gets what it can take: pins as ports at their real heights (elkjs, Graphviz), a weight or a priority on
# exec wires (all three), and its strongest crossing minimisation that finishes within PEER_TIMEOUT seconds: each
# peer's settings are tried from the strongest down and the first that finishes is scored.
# Peers are installed when absent (npm packages into .peers/ here, which git ignores; Debian's graphviz); a peer that
# cannot be installed or run is skipped with a message. Every program runs alone, one after another (never side by
# side), and the setting each peer reached is printed, so that a loaded machine cannot weaken a peer unseen.
# Usage: compare.sh BUILD_DIR [SEED | FIRST..LAST]   (run by `./orvane bench layout [SEED | FIRST..LAST]`)
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD_DIR="$1"
SEEDS="${2:-1}"
TOOL="$BUILD_DIR/bin/LayoutPeers"
WORK="$BUILD_DIR/layout-peers"
export PEERS_DIR="$HERE/.peers"
PEER_TIMEOUT="${ORVANE_PEER_TIMEOUT:-60}"
log() { printf '[layout peers] %s\n' "$*" >&2; }

# Settings from the strongest down. elkjs: crossing minimisation thoroughness with the greedy switch always on, node
# placement by network simplex (which honours the straightness priority) or by Brandes-Koepf favouring straight
# edges. Graphviz: mincross iterations scaled by mclimit, with a second mincross pass. ORVANE_PEER_TIMEOUT changes the
# minute each try gets.
DAGRE_SETTINGS=("ranker=network-simplex,execWeight=10")
ELK_SETTINGS=(
  "thoroughness=100,greedySwitch=TWO_SIDED,placement=NETWORK_SIMPLEX,execPriority=10"
  "thoroughness=100,greedySwitch=TWO_SIDED,placement=BRANDES_KOEPF,execPriority=10"
  "thoroughness=30,greedySwitch=TWO_SIDED,placement=BRANDES_KOEPF,execPriority=10"
  "thoroughness=7,placement=BRANDES_KOEPF,execPriority=10"
  "thoroughness=1,placement=BRANDES_KOEPF,execPriority=10"
)
# The last ones also cap network simplex (ranking and placement), for a part of thousands of nodes with long wires.
GRAPHVIZ_SETTINGS=(
  "mclimit=8,remincross=true,execWeight=100"
  "mclimit=2,remincross=true,execWeight=100"
  "mclimit=1,execWeight=100"
  "mclimit=0.1,execWeight=100"
  "mclimit=0.1,nslimit=1,nslimit1=1,execWeight=100"
)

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

score_line() {
  printf '%s seed %s\t%s\t%s\t%s\n' "$1" "$SEED" "$2" "$3" "$4" >>"$WORK/scores.tsv"
}

# Lays SHAPE out with PROGRAM, trying each settings string in turn until one finishes in time; scores that layout.
# Usage: run_program SHAPE PROGRAM COMMAND... -- SETTINGS...
run_program() {
  local shape="$1" program="$2"; shift 2
  local command=()
  while [ "$1" != "--" ]; do command+=("$1"); shift; done
  shift
  local graph="$WORK/$SEED/$shape.json" out="$WORK/$SEED/$program-$shape.json" reason=""
  for settings in "$@"; do
    rm -f "$out"
    timeout "$PEER_TIMEOUT" "${command[@]}" "$graph" "$out" "$settings" >/dev/null 2>"$out.err"
    local status=$?
    if [ "$status" -eq 0 ] && [ -s "$out" ]; then
      score_line "$shape" "$program" "$settings" "$("$TOOL" score "$graph" "$out")"
      log "$program on $shape reached: $settings"
      return
    fi
    if [ "$status" -eq 124 ]; then reason="no result within ${PEER_TIMEOUT} s"; else reason="failed: $(tail -c 200 "$out.err" | tail -n 1)"; fi
    log "$program on $shape with $settings: $reason"
  done
  score_line "$shape" "$program" "$*" "$reason"
}

[ -x "$TOOL" ] || { log "$TOOL is missing (build the bench target)"; exit 1; }
case "$SEEDS" in
  *..*) FIRST="${SEEDS%%..*}"; LAST="${SEEDS##*..}" ;;
  *) FIRST="$SEEDS"; LAST="$SEEDS" ;;
esac
[[ "$FIRST" =~ ^[0-9]+$ && "$LAST" =~ ^[0-9]+$ && "$FIRST" -le "$LAST" ]] || { log "seeds must be a number or FIRST..LAST, not $SEEDS"; exit 2; }
rm -rf "$WORK" && mkdir -p "$WORK"
HAVE_NPM=0; install_npm_peers && HAVE_NPM=1
HAVE_DOT=0; install_graphviz && command -v node >/dev/null && HAVE_DOT=1

for SEED in $(seq "$FIRST" "$LAST"); do
  mkdir -p "$WORK/$SEED"
  "$TOOL" generate "$WORK/$SEED" "$SEED" || exit 1
  log "seed $SEED; peers get at most $PEER_TIMEOUT s per try; load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  while read -r shape; do
    log "$shape, seed $SEED"
    run_program "$shape" ours "$TOOL" ours -- "editor"
    if [ "$HAVE_NPM" = 1 ]; then
      run_program "$shape" dagre node "$HERE/dagre.js" -- "${DAGRE_SETTINGS[@]}"
      # elkjs's network simplex recurses deeply on large graphs: it gets a large stack.
      run_program "$shape" elkjs bash -c 'ulimit -s unlimited && exec node --stack-size=400000 "$0" "$@"' "$HERE/elk.js" -- "${ELK_SETTINGS[@]}"
    fi
    [ "$HAVE_DOT" = 1 ] && run_program "$shape" graphviz node "$HERE/graphviz.js" -- "${GRAPHVIZ_SETTINGS[@]}"
  done <"$WORK/$SEED/shapes.txt"
done
echo "seeds $FIRST..$LAST; load after the last peer: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$TOOL" table "$WORK/scores.tsv"
