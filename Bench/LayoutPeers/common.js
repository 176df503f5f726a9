// What the peer scripts share: the graph file, their settings ("key=value,..."), timed runs and the layout file.
const fs = require('fs');

function readGraph(path) {
  return JSON.parse(fs.readFileSync(path, 'utf8'));
}

function parseSettings(text) {
  const settings = {};
  for (const pair of (text || '').split(',')) {
    const at = pair.indexOf('=');
    if (at > 0) settings[pair.slice(0, at).trim()] = pair.slice(at + 1).trim();
  }
  return settings;
}

// The fastest of up to three runs; a run that takes over five seconds is not repeated.
async function timeRuns(run) {
  let best = Infinity;
  let result = null;
  for (let index = 0; index < 3; ++index) {
    const start = performance.now();
    result = await run();
    const elapsed = performance.now() - start;
    best = Math.min(best, elapsed);
    if (elapsed > 5000) break;
  }
  return { best, result };
}

function writeLayout(outPath, timeMs, positions) {
  fs.writeFileSync(outPath, JSON.stringify({ time_ms: timeMs, positions }));
}

module.exports = { readGraph, parseSettings, timeRuns, writeLayout };
