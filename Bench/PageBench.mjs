// Chat page benchmark in headless Chromium: page load to the first interactive state, and 10,000 streamed
// text deltas (each its own task, as each ExecuteJavascript is) with the time to render and the longest stall
// of the page's main thread. Usage: node PageBench.mjs <ui.html>
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../Tests/Browser/BrowserHarness.mjs';

const pagePath = resolve(process.argv[2]);
const fakeBridge = readFileSync(new URL('../Tests/Browser/FakeBridge.js', import.meta.url), 'utf8');
const initialState = ['', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', true, 'a@b', true, 'u', 'v', true, true];
const runs = Number(process.env.PAGE_BENCH_RUNS || 5);

const { browser, close } = await launchBrowser();
const loads = [], streams = [];
try {
  for (let run = 0; run < runs; run++) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(fakeBridge);
    // The editor sends the initial state as soon as the page has loaded; interactive = the model list is filled.
    await page.evaluateOnNewDocument((initial) => {
      window.addEventListener('load', () => {
        new MutationObserver((_, observer) => {
          if (document.querySelector('#model-picker option')) { window.__interactiveAt = performance.now(); observer.disconnect(); }
        }).observe(document.documentElement, { childList: true, subtree: true });
        window.onInitialState(...initial);
      });
    }, initialState);
    await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
    await page.waitForFunction(() => window.__interactiveAt !== undefined);
    loads.push(await page.evaluate(() => window.__interactiveAt));

    streams.push(await page.evaluate(() => new Promise((done) => {
      const count = 10000;
      let longest = 0, last = performance.now(), beating = true;
      const beat = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; if (beating) setTimeout(beat, 0); };
      setTimeout(beat, 0);
      const channel = new MessageChannel();
      let sent = 0;
      const started = performance.now();
      window.onAgentStarted();
      window.onAgentEvent('text_start', {});
      channel.port1.onmessage = () => {
        window.onAgentEvent('text_delta', { text: (sent % 40 === 39 ? 'word.\n\n' : sent % 97 === 0 ? '**bold** ' : 'word ') });
        if (++sent < count) { channel.port2.postMessage(0); return; }
        window.onAgentEvent('text_end', {});
        requestAnimationFrame(() => {
          const total = performance.now() - started;
          beating = false;
          done({ total, longest, length: document.querySelector('.msg.assistant .md').textContent.length });
        });
      };
      channel.port2.postMessage(0);
    })));
    await page.close();
  }
} finally {
  await close();
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`page load to first interactive state: median ${median(loads).toFixed(1)} ms (runs: ${loads.map((v) => v.toFixed(1)).join(', ')})`);
console.log(`10,000 text deltas, time to render: median ${median(streams.map((s) => s.total)).toFixed(0)} ms (runs: ${streams.map((s) => s.total.toFixed(0)).join(', ')})`);
console.log(`10,000 text deltas, longest main-thread stall: median ${median(streams.map((s) => s.longest)).toFixed(1)} ms, worst ${Math.max(...streams.map((s) => s.longest)).toFixed(1)} ms`);
