// elkjs's layered layout of a graph file (see LayoutPeers.cpp), left to right: pins are ports at their fixed places,
// exec wires carry straightness and shortness priorities, and the settings pick its crossing minimisation
// ("thoroughness", greedy switch always on with "greedySwitch=TWO_SIDED") and its node placement ("placement").
// Usage: node elk.js GRAPH OUT [SETTINGS]
const path = require('path');
const { readGraph, parseSettings, timeRuns, writeLayout } = require('./common');
const ELK = require(path.join(process.env.PEERS_DIR, 'node_modules', 'elkjs', 'lib', 'elk.bundled.js'));

const [graphPath, outPath, settingsText] = process.argv.slice(2);
const graph = readGraph(graphPath);
const settings = parseSettings(settingsText);
const execPriority = String(settings.execPriority || 10);
const portId = (node, side, name) => `n${node}_${side}_${name}`;

function layoutOptions() {
  const options = {
    'elk.algorithm': 'layered',
    'elk.direction': 'RIGHT',
    'elk.spacing.nodeNode': '80',
    'elk.layered.spacing.nodeNodeBetweenLayers': '80',
    'elk.layered.thoroughness': String(settings.thoroughness || 7),
    'elk.layered.nodePlacement.strategy': settings.placement || 'NETWORK_SIMPLEX',
    'elk.layered.nodePlacement.favorStraightEdges': 'true',
  };
  if (settings.greedySwitch) {
    options['elk.layered.crossingMinimization.greedySwitch.type'] = settings.greedySwitch;
    options['elk.layered.crossingMinimization.greedySwitch.activationThreshold'] = '0';
  }
  return options;
}

function elkGraph() {
  return {
    id: 'root',
    layoutOptions: layoutOptions(),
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
      layoutOptions: edge.exec
        ? { 'elk.layered.priority.straightness': execPriority, 'elk.layered.priority.shortness': execPriority }
        : {},
    })),
  };
}

(async () => {
  const elk = new ELK();
  const { best, result: laidOut } = await timeRuns(() => elk.layout(elkGraph()));
  const positions = {};
  laidOut.children.forEach((child) => { positions[graph.nodes[Number(child.id.slice(1))].id] = [child.x, child.y]; });
  writeLayout(outPath, best, positions);
})();
