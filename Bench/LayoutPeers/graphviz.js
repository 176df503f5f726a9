// Graphviz dot's layered layout of a graph file (see LayoutPeers.cpp), ranks left to right. Every node is an HTML
// table of the node's size whose rows hold its pins, so wires leave and enter at the pins' real heights; exec wires
// carry a weight (setting "execWeight"), and "mclimit" and "remincross" set its crossing minimisation. Wires are not
// routed (splines=false): only the node positions are scored. The time is the dot program's run.
// Usage: node graphviz.js GRAPH OUT [SETTINGS]
const fs = require('fs');
const { execFileSync } = require('child_process');
const { readGraph, parseSettings, timeRuns, writeLayout } = require('./common');

const [graphPath, outPath, settingsText] = process.argv.slice(2);
const graph = readGraph(graphPath);
const settings = parseSettings(settingsText);
const execWeight = Number(settings.execWeight || 100);
const inches = (units) => (units / 72).toFixed(4);
const TitleHeight = 26;
const RowHeight = 24;
const FirstPinY = 38;

// One table row per pin slot: an input port on the left half, an output port on the right half.
function tableLabel(node) {
  const rows = Math.max(1, Math.round((node.height - 36) / RowHeight));
  const left = Math.floor(node.width / 2);
  const right = node.width - left;
  const slot = (pin) => Math.round((pin.y - FirstPinY) / RowHeight);
  const inputs = new Map(node.inputs.map((pin, index) => [slot(pin), `i${index}`]));
  const outputs = new Map(node.outputs.map((pin, index) => [slot(pin), `o${index}`]));
  const cell = (width, height, port) => `<TD FIXEDSIZE="TRUE" WIDTH="${width}" HEIGHT="${height}"${port ? ` PORT="${port}"` : ''}></TD>`;
  const lines = [`<TR><TD COLSPAN="2" FIXEDSIZE="TRUE" WIDTH="${node.width}" HEIGHT="${TitleHeight}"></TD></TR>`];
  for (let row = 0; row < rows; ++row) {
    lines.push(`<TR>${cell(left, RowHeight, inputs.get(row))}${cell(right, RowHeight, outputs.get(row))}</TR>`);
  }
  lines.push(`<TR><TD COLSPAN="2" FIXEDSIZE="TRUE" WIDTH="${node.width}" HEIGHT="${node.height - TitleHeight - rows * RowHeight}"></TD></TR>`);
  return `<<TABLE BORDER="0" CELLBORDER="0" CELLSPACING="0" CELLPADDING="0">${lines.join('')}</TABLE>>`;
}

function portOf(node, side, name) {
  const list = side === 'i' ? node.inputs : node.outputs;
  return `${side}${list.findIndex((pin) => pin.name === name)}`;
}

const lines = ['digraph G {', `  rankdir=LR; nodesep=1.111; ranksep=1.111; splines=false; mclimit=${settings.mclimit || 1};`];
if (settings.remincross === 'true') lines.push('  remincross=true;');
// Network simplex limits (ranking and placement, not crossing minimisation), for graphs it would not finish otherwise.
for (const key of ['nslimit', 'nslimit1', 'searchsize']) if (settings[key]) lines.push(`  ${key}=${settings[key]};`);
lines.push('  node [shape=plain];');
graph.nodes.forEach((node, index) => lines.push(`  n${index} [label=${tableLabel(node)}];`));
graph.edges.forEach((edge) => {
  const from = graph.nodes[edge.from];
  const to = graph.nodes[edge.to];
  lines.push(`  n${edge.from}:${portOf(from, 'o', edge.fromPin)}:e -> n${edge.to}:${portOf(to, 'i', edge.toPin)}:w [weight=${edge.exec ? execWeight : 1}];`);
});
lines.push('}');
const dotPath = outPath + '.dot';
fs.writeFileSync(dotPath, lines.join('\n'));

(async () => {
  const { best, result: plain } = await timeRuns(() => execFileSync('dot', ['-Tplain', dotPath], { maxBuffer: 1 << 30 }).toString());
  // Plain output: "graph scale width height", "node name x y width height ..." in inches, y upwards, centres.
  let height = 0;
  const positions = {};
  for (const line of plain.split('\n')) {
    const parts = line.split(' ');
    if (parts[0] === 'graph') { height = Number(parts[3]); }
    if (parts[0] === 'node') {
      const node = graph.nodes[Number(parts[1].slice(1))];
      positions[node.id] = [Number(parts[2]) * 72 - node.width / 2, (height - Number(parts[3])) * 72 - node.height / 2];
    }
  }
  writeLayout(outPath, best, positions);
})();
