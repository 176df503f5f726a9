// dagre's layered layout of a graph file (see LayoutPeers.cpp): node boxes only, ranks left to right.
const fs = require('fs');
const path = require('path');
const dagre = require(path.join(process.env.PEERS_DIR, 'node_modules', '@dagrejs', 'dagre'));

const [graphPath, outPath] = process.argv.slice(2);
const graph = JSON.parse(fs.readFileSync(graphPath, 'utf8'));

function layOut() {
  const g = new dagre.graphlib.Graph({ multigraph: true });
  g.setGraph({ rankdir: 'LR', nodesep: 80, ranksep: 80 });
  g.setDefaultEdgeLabel(() => ({}));
  graph.nodes.forEach((node, index) => g.setNode(String(index), { width: node.width, height: node.height }));
  graph.edges.forEach((edge, index) => g.setEdge(String(edge.from), String(edge.to), {}, 'e' + index));
  dagre.layout(g);
  return g;
}

const runs = graph.nodes.length <= 2000 ? 3 : 1;
let best = Infinity;
let g = null;
for (let run = 0; run < runs; ++run) {
  const start = performance.now();
  g = layOut();
  best = Math.min(best, performance.now() - start);
}
const positions = {};
graph.nodes.forEach((node, index) => {
  const placed = g.node(String(index));
  positions[node.id] = [placed.x - node.width / 2, placed.y - node.height / 2];
});
fs.writeFileSync(outPath, JSON.stringify({ time_ms: best, positions }));
