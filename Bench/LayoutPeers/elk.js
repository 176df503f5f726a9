// elkjs's layered layout of a graph file (see LayoutPeers.cpp): pins as ports at their fixed places, left to right.
const fs = require('fs');
const path = require('path');
const ELK = require(path.join(process.env.PEERS_DIR, 'node_modules', 'elkjs', 'lib', 'elk.bundled.js'));

const [graphPath, outPath] = process.argv.slice(2);
const graph = JSON.parse(fs.readFileSync(graphPath, 'utf8'));
const portId = (node, side, name) => `n${node}_${side}_${name}`;

function elkGraph() {
  return {
    id: 'root',
    layoutOptions: {
      'elk.algorithm': 'layered',
      'elk.direction': 'RIGHT',
      'elk.spacing.nodeNode': '80',
      'elk.layered.spacing.nodeNodeBetweenLayers': '80',
    },
    children: graph.nodes.map((node, index) => ({
      id: `n${index}`,
      width: node.width,
      height: node.height,
      layoutOptions: { 'elk.portConstraints': 'FIXED_POS' },
      ports: [
        ...node.inputs.map((pin) => ({ id: portId(index, 'i', pin.name), x: 0, y: pin.y, width: 1, height: 1, layoutOptions: { 'elk.port.side': 'WEST' } })),
        ...node.outputs.map((pin) => ({ id: portId(index, 'o', pin.name), x: node.width, y: pin.y, width: 1, height: 1, layoutOptions: { 'elk.port.side': 'EAST' } })),
      ],
    })),
    edges: graph.edges.map((edge, index) => ({
      id: `e${index}`,
      sources: [portId(edge.from, 'o', edge.fromPin)],
      targets: [portId(edge.to, 'i', edge.toPin)],
    })),
  };
}

(async () => {
  const elk = new ELK();
  const runs = graph.nodes.length <= 2000 ? 3 : 1;
  let best = Infinity;
  let laidOut = null;
  for (let run = 0; run < runs; ++run) {
    const input = elkGraph();
    const start = performance.now();
    laidOut = await elk.layout(input);
    best = Math.min(best, performance.now() - start);
  }
  const positions = {};
  laidOut.children.forEach((child) => { positions[graph.nodes[Number(child.id.slice(1))].id] = [child.x, child.y]; });
  fs.writeFileSync(outPath, JSON.stringify({ time_ms: best, positions }));
})();
