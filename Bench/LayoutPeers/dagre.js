// dagre's layered layout of a graph file (see LayoutPeers.cpp), ranks left to right. dagre takes no ports and no
// crossing-minimisation settings; exec wires carry a weight (setting "execWeight"), which its ranking and ordering
// use, and "ranker" picks its ranking (network-simplex, its strongest, by default).
// Usage: node dagre.js GRAPH OUT [SETTINGS]
const path = require('path');
const { readGraph, parseSettings, timeRuns, writeLayout } = require('./common');
const dagre = require(path.join(process.env.PEERS_DIR, 'node_modules', '@dagrejs', 'dagre'));

const [graphPath, outPath, settingsText] = process.argv.slice(2);
const graph = readGraph(graphPath);
const settings = parseSettings(settingsText);
const execWeight = Number(settings.execWeight || 1);

function layOut() {
  const g = new dagre.graphlib.Graph({ multigraph: true });
  g.setGraph({ rankdir: 'LR', nodesep: 80, ranksep: 80, ranker: settings.ranker || 'network-simplex' });
  g.setDefaultEdgeLabel(() => ({}));
  graph.nodes.forEach((node, index) => g.setNode(String(index), { width: node.width, height: node.height }));
  graph.edges.forEach((edge, index) => g.setEdge(String(edge.from), String(edge.to), { weight: edge.exec ? execWeight : 1 }, 'e' + index));
  dagre.layout(g);
  return g;
}

(async () => {
  const { best, result: g } = await timeRuns(layOut);
  const positions = {};
  graph.nodes.forEach((node, index) => {
    const placed = g.node(String(index));
    positions[node.id] = [placed.x - node.width / 2, placed.y - node.height / 2];
  });
  writeLayout(outPath, best, positions);
})();
