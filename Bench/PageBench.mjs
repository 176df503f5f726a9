// Chat page benchmark in headless Chromium. The page alone: page load to the first interactive state, and 10,000
// streamed text deltas (each its own task, as each ExecuteJavascript is) with the time to render and the longest
// stall of the page's main thread. Through the real host (EditorHost --browser, as ./orvane serve runs it, with
// the shipped settings): the same 10,000 deltas from a fake model, and a 20,000-message conversation opened from
// the history, remembered across a page load, and loaded whole through the bridge (time and the editor's peak).
// Usage: node PageBench.mjs <ui.html> [<EditorHost> <plugin stage> <sample project>]
import { readFileSync, writeFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../Tests/Browser/BrowserHarness.mjs';
import { startHost, textReply, longConversation, signInThroughThePage } from '../Tests/Browser/HostUnderTest.mjs';

const pagePath = resolve(process.argv[2]);
const [editorHost, pluginStage, sampleProject] = process.argv.slice(3).map((path) => path && resolve(path));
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
      // As deltaText below: words, a paragraph break every 40, bold text now and then.
      const delta = (i) => (i % 40 === 39 ? 'word.\n\n' : i % 97 === 0 ? '**bold** ' : 'word ');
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
        window.onAgentEvent('text_delta', { text: delta(sent) });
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
const ms = (values, digits = 0) => values.map((v) => v.toFixed(digits)).join(', ');
console.log(`page load to first interactive state: median ${median(loads).toFixed(1)} ms (runs: ${ms(loads, 1)})`);
console.log(`10,000 text deltas, time to render: median ${median(streams.map((s) => s.total)).toFixed(0)} ms (runs: ${ms(streams.map((s) => s.total))})`);
console.log(`10,000 text deltas, longest main-thread stall: median ${median(streams.map((s) => s.longest)).toFixed(1)} ms, worst ${Math.max(...streams.map((s) => s.longest)).toFixed(1)} ms`);

if (editorHost) await benchThroughHost();

// The same deltas from a fake model through the real host, and a long conversation opened from the history.
async function benchThroughHost() {
  const deltas = Array.from({ length: 10000 }, (_, i) => deltaText(i));
  const host = await startHost({ editorHost, pluginStage, sampleProject, modelReply: () => textReply(deltas) });
  const { browser: hostBrowser, close: closeBrowser } = await launchBrowser();
  const wait = 120000;
  try {
    const page = await hostBrowser.newPage();
    await page.setViewport({ width: 900, height: 700 });
    await page.goto(host.printed, { waitUntil: 'load' });
    await signInThroughThePage(page, wait);
    const hostStreams = [];
    for (let run = 0; run < runs; run++) {
      // Each answer in a new conversation, as on the page alone (an answer below long ones costs more to lay out).
      await page.$eval('#new-session', (b) => b.click());
      // The page's own callbacks, watched: from the first delta to the last one rendered.
      await page.evaluate(() => {
        window.__bench = { first: 0, longest: 0, ended: 0 };
        const b = window.__bench;
        const onEvent = window.__pageOnAgentEvent || (window.__pageOnAgentEvent = window.onAgentEvent);
        let last = 0;
        const beat = () => { const now = performance.now(); if (last) b.longest = Math.max(b.longest, now - last); last = now; if (!b.ended) setTimeout(beat, 0); };
        window.onAgentEvent = (type, ev) => {
          if (type === 'text_delta' && !b.first) { b.first = performance.now(); last = b.first; setTimeout(beat, 0); }
          onEvent(type, ev);
          if (type === 'text_end') requestAnimationFrame(() => { b.ended = performance.now(); });
        };
      });
      await page.focus('#input');
      await page.keyboard.type('Stream run ' + run);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.__bench.ended > 0, { timeout: wait });
      hostStreams.push(await page.evaluate(() => ({ total: window.__bench.ended - window.__bench.first, longest: window.__bench.longest })));
      await page.waitForFunction(() => document.querySelector('#send-button').textContent === 'Send', { timeout: wait });
    }
    console.log(`through the host, 10,000 text deltas, time to render: median ${median(hostStreams.map((s) => s.total)).toFixed(0)} ms (runs: ${ms(hostStreams.map((s) => s.total))})`);
    console.log(`through the host, 10,000 text deltas, longest main-thread stall: median ${median(hostStreams.map((s) => s.longest)).toFixed(1)} ms, worst ${Math.max(...hostStreams.map((s) => s.longest)).toFixed(1)} ms (page alone: median ${median(streams.map((s) => s.longest)).toFixed(1)} ms)`);

    // A 20,000-message conversation: from the click in the history to its end in view, and the editor's memory.
    const file = join(host.project, 'Saved', 'OrvaneAI', 'sessions', 'long-conversation.jsonl');
    writeFileSync(file, longConversation(20000));
    const bytes = statSync(file).size;
    const opens = [], wholeLoads = [], peaks = [];
    for (let run = 0; run < runs; run++) {
      await page.click('#new-session').catch(() => {});
      if (await page.$eval('#history', (h) => h.hidden)) await page.click('#open-history');
      await page.waitForSelector('#session-list li[data-id="long-conversation"]', { timeout: wait });
      opens.push(await page.evaluate(() => new Promise((done) => {
        const started = performance.now();
        document.querySelector('#session-list li[data-id="long-conversation"] button.open').click();
        const look = () => (/Last answer of the long conversation/.test(document.querySelector('#conversation').textContent) ? done(performance.now() - started) : requestAnimationFrame(look));
        look();
      })));
      // The bridge's load of the whole conversation (its text is what the page receives): time and the editor's peak.
      host.resetPeak();
      const before = host.memory().resident;
      wholeLoads.push(await page.evaluate(async () => {
        const started = performance.now();
        const text = await window.ue.orvaneai.loadsession('long-conversation');
        return text.length && performance.now() - started;
      }));
      peaks.push((host.memory().peak - before) * 1024 / bytes);
    }
    console.log(`20,000-message conversation (${(bytes / 1048576).toFixed(0)} MB), click to its end in view: median ${median(opens).toFixed(0)} ms (runs: ${ms(opens)})`);
    console.log(`the bridge's load of all of it: median ${median(wholeLoads).toFixed(0)} ms; editor's peak while loading: median ${median(peaks).toFixed(2)}x the file`);

    // Remembered in the tab state: a page load is interactive before the conversation comes in.
    const reloads = [];
    for (let run = 0; run < runs; run++) {
      await page.evaluateOnNewDocument(() => {
        window.addEventListener('DOMContentLoaded', () => {
          const started = performance.now();
          const look = () => {
            if (!window.__interactiveAt && document.querySelector('#model-picker option')) window.__interactiveAt = performance.now() - started;
            if (/Last answer of the long conversation/.test(document.querySelector('#conversation').textContent)) { window.__endAt = performance.now() - started; return; }
            requestAnimationFrame(look);
          };
          look();
        });
      });
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.__endAt !== undefined, { timeout: wait });
      reloads.push(await page.evaluate(() => ({ interactive: window.__interactiveAt, end: window.__endAt })));
    }
    console.log(`page load with it remembered: interactive after median ${median(reloads.map((r) => r.interactive)).toFixed(0)} ms, its end in view after median ${median(reloads.map((r) => r.end)).toFixed(0)} ms`);
  } finally {
    await closeBrowser();
    await host.stop();
  }
}

// The deltas of both streams: words, a paragraph break every 40, bold text now and then.
function deltaText(i) { return i % 40 === 39 ? 'word.\n\n' : i % 97 === 0 ? '**bold** ' : 'word '; }
