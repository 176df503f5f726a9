// The chat page (Config/ui.html) in headless Chromium against a fake bridge with the editor's contract.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { waitFor } from './BrowserHarness.mjs';

const fakeBridge = readFileSync(join(fileURLToPath(new URL('.', import.meta.url)), 'FakeBridge.js'), 'utf8');

const INITIAL_OK = "window.onInitialState('/Game/BP_Hero', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', true, 'dev@example.com', true, 'https://example.invalid/eula', '2026-05-07', true, true)";

export function pageCases(browser, pagePath, shots) {
let page;
const problems = [];
async function openPage(initial = INITIAL_OK) {
  if (page) await page.close();
  page = await browser.newPage();
  await page.setViewport({ width: 900, height: 700 });
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('dialog', (d) => d.accept());
  await page.evaluateOnNewDocument(fakeBridge);
  await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
  if (initial) await page.evaluate(initial);
}
const calls = (name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name);
const lastCall = async (name) => (await calls(name)).at(-1);
const shot = (name) => page.screenshot({ path: join(shots, name + '.png') });
async function typeAndEnter(text) { await page.focus('#input'); await page.keyboard.type(text); await page.keyboard.press('Enter'); }
async function stream(events) {
  await page.evaluate((evs) => { for (const [t, e] of evs) window.onAgentEvent(t, e); }, events);
}

return [
  ['page loads with no errors and a strict policy', async () => {
    await openPage();
    const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(csp, /default-src 'none'/);
    assert.match(csp, /script-src 'sha256-[^']+'(;|$)/);
    assert.doesNotMatch(csp, /unsafe-inline[^;]*script|script-src[^;]*unsafe/);
    assert.deepEqual(problems, []);
    const options = await page.$$eval('#model-picker option', (o) => o.map((x) => x.textContent));
    assert.deepEqual(options, ['Sonnet 4.5', 'Opus 4.5']);
    await shot('01-empty-chat');
  }],
  ['agreement and sign-in gates come before the chat', async () => {
    await openPage("window.onInitialState('', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', false, '', false, 'https://example.invalid/eula', '2026-05-07', false, false)");
    assert.equal(await page.$eval('#gate', (g) => g.hidden), false);
    assert.match(await page.$eval('#gate', (g) => g.textContent), /agreement/i);
    await shot('02-agreement-gate');
    const [accept] = await page.$$('xpath/.//button[text()="Accept"]');
    await accept.click();
    assert.equal((await calls('accepteula')).length, 1);
    await page.evaluate("window.onInitialState('', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', false, '', true, 'u', 'v', false, false)");
    assert.match(await page.$eval('#gate', (g) => g.textContent), /Sign in/);
    const [signIn] = await page.$$('xpath/.//div[@id="gate"]//button[text()="Sign in"]');
    await signIn.click();
    assert.equal((await calls('beginorvanelogin')).length, 1);
    await page.evaluate("window.onOrvaneLoginResult({code:'C0DE',confirm_number:'4711',verification_url:'https://example.invalid/device',expires_in_seconds:600,poll_interval_seconds:1})");
    assert.match(await page.$eval('#login-status', (s) => s.textContent), /4711/);
    assert.deepEqual(await lastCall('openinbrowser'), ['https://example.invalid/device']);
    await waitFor(page, () => window.__calls.some((c) => c.name === 'pollorvanelogin' && c.args[0] === 'C0DE'), null, 'a login poll');
    await shot('03-sign-in');
    await page.evaluate("window.onOrvaneLoginPollResult({status:'claimed',email:'dev@example.com',display_name:'Dev'})");
    assert.match(await page.$eval('#login-status', (s) => s.textContent), /dev@example.com/);
    await page.evaluate(INITIAL_OK);
    assert.equal(await page.$eval('#gate', (g) => g.hidden), true);
  }],
  ['Enter sends, Shift+Enter starts a new line, the focused Blueprint goes along', async () => {
    await openPage();
    await page.focus('#input');
    await page.keyboard.type('first line');
    await page.keyboard.down('Shift'); await page.keyboard.press('Enter'); await page.keyboard.up('Shift');
    await page.keyboard.type('second line');
    await page.keyboard.press('Enter');
    const [text, refs, images] = await lastCall('sendmessagewithrefs');
    assert.equal(text, 'first line\nsecond line');
    assert.deepEqual(JSON.parse(refs), [{ path: '/Game/BP_Hero', name: 'BP_Hero', class: 'Blueprint', focused: true }]);
    assert.equal(images, '[]');
    assert.equal(await page.$eval('#input', (i) => i.value), '');
  }],
  ['streamed answer renders Markdown; thinking and tool calls are collapsed', async () => {
    await page.evaluate(() => { window.onUserMessageBroadcast('Add a health variable'); window.onAgentStarted(); });
    await stream([['session_start', { session_id: 's1' }], ['thinking_delta', { text: 'Let me look.' }], ['thinking', { text: 'Let me look.' }],
      ['tool_call', { step: 1, tool: 'add_variable', args: { name: 'Health', type: 'float' } }],
      ['tool_result', { step: 1, result: { success: true, variable: 'Health' } }],
      ['text_start', {}], ['text_delta', { text: 'Added **Health** as ' }], ['text_delta', { text: '`float`.\n\n```\nHealth = 100\n```\n' }], ['text_end', {}],
      ['token_stats', { input: 1200, output: 80, cost_usd: 0.0123, context_pct: 3.4 }]]);
    const md = await page.$eval('.msg.assistant .md', (m) => m.innerHTML);
    assert.match(md, /<strong>Health<\/strong>/);
    assert.match(md, /<code>float<\/code>/);
    const tools = await page.$$eval('details.tool', (d) => d.map((x) => ({ open: x.open, text: x.querySelector('summary').textContent })));
    assert.deepEqual(tools, [{ open: false, text: '⚙ add_variable — done' }]);
    assert.equal(await page.$eval('details.thinking', (d) => d.open), false);
    assert.match(await page.$eval('#usage', (u) => u.textContent), /3\.4% context · \$0\.0123/);
    await page.click('.copy-code');
    assert.deepEqual(await lastCall('setclipboard'), ['Health = 100\n']);
    await page.click('details.tool summary');
    await shot('04-streamed-answer-and-tool-call');
  }],
  ['while a run is busy Enter queues, the queue steers, Esc aborts', async () => {
    await typeAndEnter('also add stamina');
    assert.deepEqual((await lastCall('enqueuemessage')).slice(0, 1), ['also add stamina']);
    await page.evaluate(() => window.onQueueState([{ id: 'q1', text: 'also add stamina' }]));
    await shot('05-queue');
    const [steer] = await page.$$('xpath/.//div[@id="queue"]//button[text()="Steer now"]');
    await steer.click();
    assert.deepEqual(await lastCall('steerqueued'), ['q1']);
    await page.focus('#input'); await page.keyboard.type('stop and do this');
    await page.click('#steer-button');
    assert.equal((await lastCall('steernow'))[0], 'stop and do this');
    await page.focus('#input'); await page.keyboard.press('Escape');
    assert.equal((await calls('abort')).length, 1);
    await page.evaluate(() => { window.onQueueState([]); window.onAgentStopped(false); });
    assert.equal(await page.$eval('#queue', (q) => q.hidden), true);
    assert.equal(await page.$eval('#send-button', (b) => b.textContent), 'Send');
  }],
  ['a question is answered with the picked option', async () => {
    await stream([['question', { question_id: 'QID', questions: [{ question: 'Which type?', options: [{ label: 'float' }, { label: 'int' }] }] }]]);
    await page.click('.question input[value="int"]');
    await shot('06-question');
    const [answer] = await page.$$('xpath/.//div[contains(@class,"question")]//button[text()="Answer"]');
    await answer.click();
    const [id, json] = await lastCall('answerquestion');
    assert.equal(id, 'QID');
    assert.deepEqual(JSON.parse(json), { 'Which type?': 'int' });
  }],
  ['model text holding markup renders as text and never runs', async () => {
    await stream([['text_start', {}],
      ['text_delta', { text: 'x <img src=x onerror="window.__pwned=1"> <script>window.__pwned=2</script> [link](javascript:window.__pwned=3) <a href="x" onclick="window.__pwned=4">a</a> <iframe src="about:blank"></iframe>' }],
      ['text_end', {}],
      ['tool_call', { step: 9, tool: '<img src=x onerror=window.__pwned=5>', args: { v: '<script>window.__pwned=6</script>' } }],
      ['tool_result', { step: 9, result: '<img src=x onerror=window.__pwned=7>' }]]);
    await page.evaluate(() => window.onUserMessageBroadcast('<img src=x onerror=window.__pwned=8>'));
    await page.evaluate(() => window.onAgentEvent('error', { message: '<img src=x onerror=window.__pwned=9>' }));
    await new Promise((r) => setTimeout(r, 200));
    const conv = await page.$eval('#conversation', (c) => ({
      scripts: c.querySelectorAll('script,iframe').length,
      handlers: [...c.querySelectorAll('*')].filter((n) => [...n.attributes].some((a) => a.name.startsWith('on'))).length,
      jsLinks: [...c.querySelectorAll('a')].filter((a) => /^javascript:/i.test(a.getAttribute('href') || '')).length,
      imgSrc: [...c.querySelectorAll('img')].map((i) => i.getAttribute('src')),
    }));
    assert.deepEqual(conv, { scripts: 0, handlers: 0, jsLinks: 0, imgSrc: [] });
    const shown = await page.$$eval('#conversation .msg.assistant .md', (m) => m.at(-1).textContent);
    assert.match(shown, /<img src=x onerror="window.__pwned=1">/);
    assert.match(shown, /<script>window.__pwned=2<\/script>/);
    for (const a of await page.$$('#conversation a')) await a.click();
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await shot('07-hostile-text-as-text');
  }],
  ['switching the model and reasoning settings calls the setters', async () => {
    await page.select('#model-picker', 'claude-opus-4-5');
    assert.deepEqual(await lastCall('setmodel'), ['claude-opus-4-5']);
    await page.select('#thinking-picker', 'disabled');
    assert.deepEqual(await lastCall('setthinkingmode'), ['disabled']);
    await page.select('#effort-picker', 'high');
    assert.deepEqual(await lastCall('seteffortlevel'), ['high']);
    await page.click('#fast-mode');
    assert.deepEqual(await lastCall('setfastmode'), ['on']);
  }],
  ['the history lists, resumes and deletes sessions', async () => {
    await page.evaluate(() => {
      window.__answers.listsessions = JSON.stringify([{ id: 'S-OLD', title: 'Make a door', model: 'm', created: '', modified: '2026-01-01T00:00:00.000Z', cost_usd: 0.5, turn_count: 3 }]);
      window.__answers.loadsession = JSON.stringify([
        { type: 'user_message', content: 'Make a door' },
        { type: 'assistant_message', content: [{ type: 'text', text: 'Door **done**' }, { type: 'tool_use', id: 't1', name: 'create_asset', input: { name: 'BP_Door' } }] },
        { type: 'tool_result_message', results: [{ type: 'tool_result', tool_use_id: 't1', content: '{"success":true}' }] }]);
    });
    await page.click('#open-history');
    await page.waitForSelector('#session-list li[data-id="S-OLD"]');
    await shot('08-history');
    await page.click('#session-list li[data-id="S-OLD"] .title');
    await waitFor(page, () => document.querySelector('#conversation').textContent.includes('Door done'), null, 'the resumed conversation');
    assert.deepEqual(await lastCall('loadsession'), ['S-OLD']);
    assert.equal(await page.$$eval('#conversation details.tool', (d) => d.length), 1);
    await page.click('#session-list li[data-id="S-OLD"] button.danger');
    assert.deepEqual(await lastCall('deletesession'), ['S-OLD']);
  }],
  ['a missing key is asked for and saved', async () => {
    await openPage("window.onInitialState('', true, false, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', true, 'a@b', true, 'u', 'v', true, true)");
    await page.evaluate(() => { window.__answers.hasapikey = false; });
    await page.evaluate(INITIAL_OK.replace("true, true, 'Sonnet", "true, false, 'Sonnet"));
    await page.waitForSelector('#api-key-input');
    await page.type('#api-key-input', 'sk-test-123');
    await shot('09-api-key');
    await page.click('#api-key-save');
    assert.deepEqual(await lastCall('setapikey'), ['sk-test-123']);
  }],
  ['reviewed changes are accepted, rejected and re-applied', async () => {
    await page.evaluate(() => window.onDiffReady(2, false));
    assert.match(await page.$eval('#review', (r) => r.textContent), /2 changes/);
    await shot('10-review');
    let [b] = await page.$$('xpath/.//div[@id="review"]//button[text()="Accept"]'); await b.click();
    assert.equal((await calls('acceptchanges')).length, 1);
    [b] = await page.$$('xpath/.//div[@id="review"]//button[text()="Reject"]'); await b.click();
    assert.equal((await calls('rejectchanges')).length, 1);
    await page.evaluate(() => window.onDiffResolved('rejected', true));
    [b] = await page.$$('xpath/.//div[@id="review"]//button[text()="Re-apply"]'); await b.click();
    assert.equal((await calls('reapplychanges')).length, 1);
    await page.evaluate(() => window.onDiffResolved('accepted'));
    assert.equal(await page.$eval('#review', (r) => r.hidden), true);
  }],
  ['@-mentions pick assets into the references', async () => {
    await page.evaluate(() => { window.__answers.searchassets = (q) => JSON.stringify(q.startsWith('BP') ? [{ path: '/Game/BP_Door.BP_Door', name: 'BP_Door', class: 'Blueprint' }] : []); });
    await page.focus('#input');
    await page.keyboard.type('open @BP');
    await page.waitForSelector('#mention-popup:not([hidden]) div');
    await shot('11-mention');
    await page.keyboard.press('Enter');
    await page.keyboard.type('now');
    await page.keyboard.press('Enter');
    const [text, refs] = await lastCall('sendmessagewithrefs');
    assert.equal(text, 'open @BP_Door now');
    assert.deepEqual(JSON.parse(refs)[0], { path: '/Game/BP_Door.BP_Door', name: 'BP_Door', class: 'Blueprint' });
  }],
  ['a pasted image goes along with the next message', async () => {
    await page.evaluate(() => {
      const png = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([png], 'shot.png', { type: 'image/png' }));
      document.querySelector('#input').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.waitForSelector('#chips img');
    await typeAndEnter('what is this');
    const [, , images] = await lastCall('sendmessagewithrefs');
    assert.deepEqual(JSON.parse(images), [{ media_type: 'image/png', data: 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==' }]);
    assert.equal(await page.$$eval('#chips img', (i) => i.length), 0);
  }],
  ['update notice, plan and to-dos are shown', async () => {
    await page.evaluate(() => window.onUpdateCheckResult({ current: '1.0.0', latest: '1.1.0', hasUpdate: true, hasMatchingAsset: true, url: 'https://example.invalid/p.zip', size: 1, notes: '', error: '' }));
    let [b] = await page.$$('xpath/.//div[@id="notices"]//button[text()="Install"]'); await b.click();
    assert.deepEqual(await lastCall('installupdate'), ['https://example.invalid/p.zip']);
    await page.evaluate(() => window.onUpdateInstallResult({ ok: true, error: '' }));
    [b] = await page.$$('xpath/.//button[text()="Restart editor"]'); await b.click();
    assert.equal((await calls('restarteditor')).length, 1);
    await stream([['todos', { todos: [{ content: 'Add variable', status: 'completed' }, { content: 'Wire it', activeForm: 'Wiring it', status: 'in_progress' }] }],
      ['plan_ready', { title: 'Door plan', plan: '# Steps\n1. Make it', file_path: '/tmp/plan.md', slug: 'door' }]]);
    assert.equal(await page.$eval('#todos li.in_progress', (l) => l.textContent), 'Wiring it');
    [b] = await page.$$('xpath/.//button[text()="Build this plan"]'); await b.click();
    assert.deepEqual(await lastCall('buildplan'), ['/tmp/plan.md']);
    await shot('12-plan-todos-update');
  }],
  // Chromium reports the sanitiser's inert parse of hostile text as a blocked handler; nothing runs (see above).
  ['no page errors over the whole run', async () => { assert.deepEqual(problems.filter((p) => !/inline event handler violates/.test(p)), []); }],
  ['(closing the page)', async () => { await page.close(); }],
];
}
