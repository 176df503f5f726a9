// The stand-in's real-browser mode: BrowserModeHost serves a test page and the chat page on 127.0.0.1 with a
// bound test object; Chromium opens them as a person would, plain HTTP requests probe the server's checks.
import { spawn } from 'node:child_process';
import { request } from 'node:http';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { waitFor } from './BrowserHarness.mjs';

function startHost(program, pagePath) {
  const child = spawn(program, [pagePath], { stdio: ['pipe', 'pipe', 'inherit'] });
  let output = '';
  const urls = new Promise((resolveUrls, rejectUrls) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const test = /URL test (\S+)/.exec(output), page = /URL page (\S+)/.exec(output);
      if (test && page) resolveUrls({ test: test[1], page: page[1] });
    });
    child.on('exit', (code) => rejectUrls(new Error('BrowserModeHost ended with ' + code)));
    setTimeout(() => rejectUrls(new Error('BrowserModeHost printed no addresses')), 60000);
  });
  return { child, urls, output: () => output, stop: () => new Promise((r) => { child.on('exit', r); child.stdin.end(); }) };
}

// A raw request with chosen headers (a browser would not let a page set Host or Origin).
function rawRequest(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolveStatus, rejectStatus) => {
    // With its length, as a browser sends a body (the server takes no chunked bodies).
    const sized = body ? { ...headers, 'Content-Length': Buffer.byteLength(body) } : headers;
    const req = request(url, { method, headers: sized }, (res) => { res.resume(); resolveStatus(res.statusCode); });
    req.on('error', rejectStatus);
    if (body) req.write(body);
    req.end();
  });
}

export async function hostCases(browser, program, pagePath, shots) {
  const host = startHost(program, pagePath);
  const urls = await host.urls;
  const origin = new URL(urls.test).origin;
  let page;
  return [
    ['real-browser mode: the page loads, the bound object answers on the game thread, statements reach the page', async () => {
      page = await browser.newPage();
      await page.goto(urls.test, { waitUntil: 'load' });
      await waitFor(page, () => window.hostReady, null, 'the greeting sent by ExecuteJavascript after the load event');
      assert.equal(await page.evaluate(() => window.hostReady), "it's ready");
      const answer = await page.evaluate(() => window.ue.orvaneai.describe("it's \"quoted\"", 3, true, ['a', 'b']));
      assert.equal(answer, 'it\'s "quoted"|3|yes|a,b|game thread');
      await page.evaluate(() => window.ue.orvaneai.sendmessagewithrefs('hello', '[]', '[]'));
      await waitFor(page, () => window.received.length >= 6, null, 'the callbacks of the call');
      assert.deepEqual(await page.evaluate(() => window.received.slice(0, 3)), ['hello', 'text_start:', 'text_delta:echo: ']);
      await assert.rejects(page.evaluate(() => window.ue.orvaneai.nosuchfunction()), /has no function nosuchfunction/);
      await page.evaluate(() => console.error('page says boom'));
      for (const until = Date.now() + 60000; !/console page says boom/.test(host.output()) && Date.now() < until;) { await new Promise((r) => setTimeout(r, 50)); }
      assert.match(host.output(), /console page says boom/);
    }],
    ['real-browser mode: statements reach the page in order, in small batches, each in a task of its own', async () => {
      await page.evaluate(() => window.ue.orvaneai.flood(1000, 1000));
      await waitFor(page, () => window.flood.seen.length >= 1000, null, 'the 1,000 statements');
      const seen = await page.evaluate(() => window.flood.seen);
      assert.deepEqual(seen, Array.from({ length: 1000 }, (_, i) => i + ':960'));
      assert.equal(await page.evaluate(() => window.flood.shared), 0, 'no statement ran in the task of the one before it');
      const batches = await page.evaluate(() => performance.getEntriesByType('resource').filter((e) => /scripts\.js/.test(e.name)).map((e) => e.decodedBodySize));
      assert.ok(batches.length >= 60, batches.length + ' batches');
      assert.ok(Math.max(...batches) <= 16 * 1024 + 1100, 'the largest batch is ' + Math.max(...batches) + ' bytes');
    }],
    ['real-browser mode: wrong secret, foreign Origin and foreign Host are refused', async () => {
      const base = new URL(urls.test);
      const wrong = new URL(urls.test.replace(/\/[0-9a-f]{64}\//, '/' + '0'.repeat(64) + '/'));
      assert.equal(await rawRequest(wrong), 404);
      assert.equal(await rawRequest(new URL(origin + '/')), 404);
      assert.equal(await rawRequest(base, { headers: { Origin: 'http://evil.example' } }), 403);
      assert.equal(await rawRequest(base, { headers: { Host: 'evil.example' } }), 403);
      assert.equal(await rawRequest(new URL('scripts.js?after=0', base), { headers: { 'Sec-Fetch-Site': 'cross-site' } }), 403);
      const call = JSON.stringify({ object: 'orvaneai', function: 'describe', args: ['x', 1, false, []] });
      assert.equal(await rawRequest(new URL('call', base), { method: 'POST', headers: { Origin: 'http://evil.example', 'Content-Type': 'application/json' }, body: call }), 403);
      assert.equal(await rawRequest(new URL('call', base), { method: 'POST', headers: { Origin: origin, 'Content-Type': 'application/json' }, body: call }), 200);
      // A page of another origin cannot call in, even knowing the address.
      const other = await browser.newPage();
      await other.goto('data:text/html,<p>other</p>');
      const outcome = await other.evaluate((u) => fetch(u + 'call', { method: 'POST', body: '{}' }).then((r) => r.status, (e) => 'refused'), urls.test);
      assert.ok(outcome === 403 || outcome === 'refused', 'cross-origin call answered ' + outcome);
      const included = await other.evaluate((u) => new Promise((done) => {
        const s = document.createElement('script');
        s.src = u + 'bridge.js';
        s.onload = () => done('loaded');
        s.onerror = () => done('refused');
        document.head.appendChild(s);
      }), urls.test);
      assert.equal(included, 'refused', 'a page of another origin cannot include the page scripts');
      await other.close();
    }],
    ['real-browser mode: the chat page runs under its own policy and talks to the bound object', async () => {
      await page.close();
      page = await browser.newPage();
      await page.setViewport({ width: 900, height: 700 });
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(urls.page, { waitUntil: 'load' });
      await waitFor(page, () => document.querySelector('#model-picker option'), null, 'the model list from the bound object');
      assert.equal(await page.$eval('#model-picker option', (o) => o.textContent), 'Test Model');
      await page.focus('#input');
      await page.keyboard.type("it's <b>bold</b>?");
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.querySelector('.msg.assistant strong'), null, 'the streamed echo');
      assert.equal(await page.$eval('.msg.user', (m) => m.textContent), "it's <b>bold</b>?");
      assert.match(await page.$eval('.msg.assistant', (m) => m.textContent), /echo: it's <b>bold<\/b>\?/);
      await page.screenshot({ path: join(shots, '13-real-browser-mode-chat.png') });
      assert.deepEqual(errors, []);
    }],
    ['real-browser mode: the host stops cleanly', async () => {
      await page.close();
      await host.stop();
      assert.equal(host.child.exitCode, 0);
    }],
  ];
}
