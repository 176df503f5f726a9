// Graphviz dot's layered layout of a graph file (see LayoutPeers.cpp): boxes of the nodes' sizes, wires leaving
// east and entering west, ranks left to right. The time is the dot program's run, the faster of the runs.
const fs = require('fs');
const { execFileSync } = require('child_process');

const [graphPath, outPath] = process.argv.slice(2);
const graph = JSON.parse(fs.readFileSync(graphPath, 'utf8'));
const inches = (units) => (units / 72).toFixed(4);

const lines = ['digraph G {', '  rankdir=LR; nodesep=1.111; ranksep=1.111;', '  node [shape=box, fixedsize=true, label=""];'];
graph.nodes.forEach((node, index) => lines.push(`  n${index} [width=${inches(node.width)}, height=${inches(node.height)}];`));
graph.edges.forEach((edge) => lines.push(`  n${edge.from} -> n${edge.to} [tailport=e, headport=w];`));
lines.push('}');
const dotPath = outPath + '.dot';
fs.writeFileSync(dotPath, lines.join('\n'));

const runs = graph.nodes.length <= 2000 ? 3 : 1;
let best = Infinity;
let plain = '';
for (let run = 0; run < runs; ++run) {
  const start = performance.now();
  plain = execFileSync('dot', ['-Tplain', dotPath], { maxBuffer: 1 << 30 }).toString();
  best = Math.min(best, performance.now() - start);
}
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
fs.writeFileSync(outPath, JSON.stringify({ time_ms: best, positions }));
