// The chat page (Config/ui.html) in headless Chromium against a fake bridge with the editor's contract.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { waitFor } from './BrowserHarness.mjs';

const fakeBridge = readFileSync(join(fileURLToPath(new URL('.', import.meta.url)), 'FakeBridge.js'), 'utf8');

const INITIAL_OK = "window.onInitialState('/Game/BP_Hero', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', true, 'dev@example.com', true, 'https://example.invalid/eula', '2026-05-07', true, true)";
// The initial state with chosen account values: agreement accepted, session, consent known, consented, run active.
const initialWith = ({ eula = true, session = true, known = true, consented = true, running = false, eulaUrl = 'https://example.invalid/eula' } = {}) =>
  `window.onInitialState('/Game/BP_Hero', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', ${session}, '${session ? 'dev@example.com' : ''}', ${eula}, '${eulaUrl}', '2026-05-07', ${known}, ${consented}, ${running})`;
// Generous: the page runs beside every other test of a loaded machine.
const pageWait = 30000;

// A realistic answer of about 7 KB: headings, lists, tables and code, as a model writes them.
function realisticAnswer(n) {
  const parts = [`## Answer ${n}\n\nI looked at **BP_Hero** and changed what you asked.\n\n`];
  for (let s = 1; s <= 8; s++) {
    parts.push(`### Step ${s}\n\n`);
    parts.push(Array.from({ length: 5 }, (_, k) => `- Item ${k} of step ${s}: the \`Health\` variable now clamps at 100.\n`).join('') + '\n');
    parts.push('| Pin | Type | Default |\n|---|---|---|\n' + Array.from({ length: 4 }, (_, k) => `| Value${k} | float | ${k}.0 |\n`).join('') + '\n');
    parts.push('```cpp\n' + Array.from({ length: 6 }, (_, k) => `Health = FMath::Clamp(Health + Delta${k}, 0.f, 100.f);\n`).join('') + '```\n\n');
  }
  return parts.join('') + 'That is all.\n';
}
// One run as the editor sends it: the user's message, a tool call, the answer in deltas of five characters.
function answerRun(n) {
  const text = realisticAnswer(n);
  const deltas = [];
  for (let i = 0; i < text.length; i += 5) deltas.push(['text_delta', { text: text.slice(i, i + 5) }]);
  return [['@user', 'Question ' + n], ['@started'], ['tool_call', { step: n, tool: 'read_blueprint', args: { blueprint: '/Game/BP_Hero' } }],
    ['tool_result', { step: n, result: { success: true } }], ['text_start', {}], ...deltas, ['text_end', {}], ['done', { status: 'completed' }], ['@stopped']];
}
// Installed in the page: runs each event in a task of its own, as the editor's statements arrive one by one;
// '@pause' waits until window.__resume() is called.
const taskStreamer = () => {
  window.__streamInTasks = (events) => new Promise((done) => {
    const channel = new MessageChannel();
    let next = 0;
    window.__streamed = 0;
    const run = () => {
      if (next >= events.length) { done(); return; }
      const [type, ev] = events[next++];
      if (type === '@pause') { window.__resume = run; return; }
      if (type === '@user') window.onUserMessageBroadcast(ev);
      else if (type === '@started') window.onAgentStarted();
      else if (type === '@stopped') window.onAgentStopped(false);
      else window.onAgentEvent(type, ev);
      window.__streamed++;
      channel.port2.postMessage(0);
    };
    channel.port1.onmessage = run;
    channel.port2.postMessage(0);
  });
};

// The page as a browser tab gets it from the editor: over HTTP on 127.0.0.1, beside two plain pages to open.
function servePage(pagePath) {
  const pages = { '/': readFileSync(pagePath, 'utf8'), '/eula': '<p>agreement</p>', '/verify': '<p>verify</p>' };
  const server = createServer((req, res) => {
    const body = pages[req.url];
    res.writeHead(body ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(body || '');
  });
  return new Promise((resolveServer) => server.listen(0, '127.0.0.1', () => resolveServer({ base: 'http://127.0.0.1:' + server.address().port, close: () => server.close() })));
}

export function pageCases(browser, pagePath, shots) {
let page;
const problems = [];
async function openPage(initial = INITIAL_OK, { url = pathToFileURL(pagePath).href, width = 900 } = {}) {
  if (page) await page.close();
  page = await browser.newPage();
  await page.setViewport({ width, height: 700 });
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('dialog', (d) => d.accept());
  await page.evaluateOnNewDocument(fakeBridge);
  await page.goto(url, { waitUntil: 'load' });
  if (initial) await page.evaluate(initial);
}
const calls = (name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name);
const lastCall = async (name) => (await calls(name)).at(-1);
const shot = (name) => page.screenshot({ path: join(shots, name + '.png') });
async function typeAndEnter(text) { await page.focus('#input'); await page.keyboard.type(text); await page.keyboard.press('Enter'); }
async function stream(events) {
  await page.evaluate((evs) => { for (const [t, e] of evs) window.onAgentEvent(t, e); }, events);
}
// What the editor sends when it starts a run for a message.
const runStarts = (text) => page.evaluate((t) => { window.onUserMessageBroadcast(t); window.onAgentStarted(); }, text);
const inputText = () => page.$eval('#input', (i) => i.value);
const sendStatus = () => page.$eval('#send-status', (s) => (s.hidden ? '' : s.textContent));
const visible = (selector) => page.$eval(selector, (n) => !n.hidden && n.getClientRects().length > 0);
// The conversation shows its end; two frames give the page's scroll after layout its turn.
const atEnd = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
  const c = document.querySelector('#conversation');
  done(c.scrollHeight - c.scrollTop - c.clientHeight <= 2);
}))));
const distanceFromEnd = () => page.$eval('#conversation', (c) => Math.round(c.scrollHeight - c.scrollTop - c.clientHeight));
// The user's own scrolling: the mouse wheel over the conversation.
async function wheelOverConversation(deltaY) {
  const box = await (await page.$('#conversation')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel({ deltaY });
}
// The conversation's scroll position once it has stopped moving (a wheel may scroll smoothly over a few frames).
const settledScrollTop = () => page.evaluate(() => new Promise((done) => {
  const c = document.querySelector('#conversation');
  let last = -1, still = 0;
  const look = () => { if (c.scrollTop === last && ++still >= 10) { done(c.scrollTop); return; } if (c.scrollTop !== last) still = 0; last = c.scrollTop; requestAnimationFrame(look); };
  requestAnimationFrame(look);
}));
async function clickButton(text, within = '') {
  const [b] = await page.$$(`xpath/.//${within ? `*[@id="${within}"]//` : ''}button[text()="${text}"]`);
  assert.ok(b, 'a button "' + text + '"');
  await b.click();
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
    assert.equal(await inputText(), 'first line\nsecond line', 'kept until the run starts');
    assert.equal(await page.$eval('#working', (w) => w.textContent), 'Sending');
    await runStarts('first line\nsecond line');
    assert.equal(await inputText(), '');
    await page.evaluate(() => window.onAgentStopped(false));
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
    assert.equal(await inputText(), '', 'queued: the editor has it');
    await page.focus('#input'); await page.keyboard.type('stop and do this');
    await page.click('#steer-button');
    assert.equal((await lastCall('steernow'))[0], 'stop and do this');
    await page.evaluate(() => window.onQueueState([{ id: 's1', text: 'stop and do this' }]));
    assert.equal(await inputText(), '');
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
        { type: 'user_message', content: '<references>\n- blueprint /Game/BP_Hero.BP_Hero (focused) (parent: Character)\n</references>\n\nMake a door' },
        { type: 'assistant_message', content: [{ type: 'thinking', thinking: '**Plan**: make it' }, { type: 'text', text: 'Door **done**' }, { type: 'tool_use', id: 't1', name: 'create_asset', input: { name: 'BP_Door' } },
          { type: 'tool_use', id: 't2', name: 'write_blueprint', input: { blueprint: '/Game/BP_Door' } }] },
        { type: 'tool_result_message', results: [{ type: 'tool_result', tool_use_id: 't1', content: '{"success":true}' },
          { type: 'tool_result', tool_use_id: 't2', content: '{"success":true,"compile_success":false}' }, { type: 'text', text: '[orchestrator] NO PROGRESS: you have made 3 turns' }] },
        { type: 'user_message', synthetic: true, content: 'Continue exactly where you stopped.' }]);
    });
    await page.click('#open-history');
    await page.waitForSelector('#session-list li[data-id="S-OLD"]');
    await shot('08-history');
    await page.click('#session-list li[data-id="S-OLD"] .title');
    await waitFor(page, () => document.querySelector('#conversation').textContent.includes('Door done'), null, 'the resumed conversation');
    assert.deepEqual(await lastCall('setsessionid'), ['S-OLD']);
    assert.deepEqual((await lastCall('loadsessionslice')).slice(0, 2), ['S-OLD', -1], 'the conversation is asked for from its end');
    assert.deepEqual(await page.$$eval('#conversation details.tool summary', (d) => d.map((x) => x.textContent)),
      ['⚙ create_asset — done', '⚙ write_blueprint — done, with compile errors'], 'a stored note is no tool row; compile errors are said');
    assert.match(await page.$eval('#conversation', (c) => c.textContent), /NO PROGRESS: you have made 3 turns/);
    assert.deepEqual(await page.$$eval('#conversation .msg.user', (m) => m.map((x) => x.textContent)), ['Make a door'], 'the user\'s words, not the references block or the agent\'s own request');
    assert.equal(await page.$eval('details.thinking .body strong', (b) => b.textContent), 'Plan');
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
    assert.match(await page.$eval('#review', (r) => r.textContent), /2 changes by the agent await your review/);
    await page.evaluate(() => window.onDiffReady(1, false));
    assert.match(await page.$eval('#review', (r) => r.textContent), /^1 change by the agent awaits your review\./);
    await page.evaluate(() => window.onDiffReady(2, false));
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
    // The bar names its Blueprint; a reject names what it did not undo; a gone Blueprint is said and the bar goes.
    await page.evaluate(() => window.onDiffReady(3, false, 'BP_Lamp'));
    assert.match(await page.$eval('#review', (r) => r.textContent), /^3 changes to BP_Lamp by the agent await your review\./);
    await page.evaluate(() => window.onDiffResolved('rejected', true, 'BP_Lamp', ['members of BP_Lamp', 'new material instance MI_Lamp_Red']));
    assert.match(await page.$eval('#review', (r) => r.textContent), /^Changes to BP_Lamp rejected\. Not undone: members of BP_Lamp, new material instance MI_Lamp_Red\./);
    await page.evaluate(() => window.onDiffResolved('blueprint_missing'));
    assert.equal(await page.$eval('#review', (r) => r.hidden), true);
    assert.match(await page.$eval('#notices', (n) => n.textContent), /reviewed Blueprint no longer exists/);
    await page.evaluate(() => { window.__answers.openasset = false; window.onDiffResolved('none'); });
    await page.evaluate(() => { const a = document.createElement('a'); a.href = '/Game/Old/BP_Gone'; a.id = 'gone-link'; a.textContent = 'BP_Gone'; document.querySelector('#conversation').appendChild(a); });
    await page.click('#gone-link');
    await waitFor(page, () => /no asset at \/Game\/Old\/BP_Gone any more/.test(document.querySelector('#notices').textContent), null, 'the missing asset notice');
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
    await runStarts(text);
    await page.evaluate(() => window.onAgentStopped(false));
    // An answer that arrives after the pick and the send belongs to neither: the picker stays closed.
    await page.evaluate(() => {
      window.__heldSearch = [];
      window.__answers.searchassets = (q) => new Promise((resolve) => {
        const answer = JSON.stringify([{ path: '/Game/BP_Door.BP_Door', name: 'BP_Door', class: 'Blueprint' }]);
        if (q === 'BP') window.__heldSearch.push(() => resolve(answer)); else resolve(answer);
      });
    });
    await page.keyboard.type('fix @B');
    await page.waitForSelector('#mention-popup:not([hidden]) div');
    await page.keyboard.type('P');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    assert.equal((await lastCall('sendmessagewithrefs'))[0], 'fix @BP_Door');
    await page.evaluate(() => window.__heldSearch.forEach((release) => release()));
    await new Promise((r) => setTimeout(r, 100));
    assert.ok(await page.$eval('#mention-popup', (p) => p.hidden), 'a late answer opens no picker');
    await runStarts('fix @BP_Door');
    assert.equal(await page.$eval('#input', (i) => i.value), '');
    await page.evaluate(() => window.onAgentStopped(false));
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
    assert.equal(await page.$$eval('#chips img', (i) => i.length), 1, 'kept until the run starts');
    await runStarts('what is this');
    assert.equal(await page.$$eval('#chips img', (i) => i.length), 0);
    await page.evaluate(() => window.onAgentStopped(false));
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
  ['the conversation follows answers streamed one statement a task, and stays where the user scrolled up', async () => {
    await openPage();
    await page.evaluate(taskStreamer);
    for (let n = 1; n <= 4; n++) {
      await page.evaluate((evs) => window.__streamInTasks(evs), answerRun(n));
      assert.ok(await atEnd(), 'the end of answer ' + n + ' is in view (' + await distanceFromEnd() + ' px above it)');
    }
    await shot('30-follows-streamed-answers');
    // The user scrolls up with the mouse wheel half way through an answer; the rest streams in below.
    const run = answerRun(5);
    run.splice(Math.floor(run.length / 2), 0, ['@pause']);
    const streaming = page.evaluate((evs) => window.__streamInTasks(evs), run);
    await waitFor(page, () => typeof window.__resume === 'function', null, 'half of the answer');
    await wheelOverConversation(-600);
    const userTop = await settledScrollTop();
    assert.ok(userTop > 0 && !(await atEnd()), 'the wheel moved the view up');
    await page.evaluate(() => window.__resume());
    await streaming;
    await atEnd();
    assert.equal(await settledScrollTop(), userTop, 'the view stays where the user put it');
    await wheelOverConversation(100000);
    await settledScrollTop();
    await page.evaluate((evs) => window.__streamInTasks(evs), answerRun(6));
    assert.ok(await atEnd(), 'back at the end by the wheel, the view follows again');
  }],
  ['the conversation follows each answer that arrives in one burst, and stays where the user scrolled up', async () => {
    await openPage();
    // One model call: the user's message, a tool call, its result and the whole answer in one task, as they come.
    const burst = (n) => page.evaluate((i) => {
      window.onUserMessageBroadcast('Step ' + i);
      window.onAgentStarted();
      for (const [t, e] of [['tool_call', { step: i, tool: 'read_blueprint', args: { blueprint: '/Game/BP_Hero' } }],
        ['tool_result', { step: i, result: { success: true } }], ['text_start', {}],
        ['text_delta', { text: Array.from({ length: 12 }, (_, k) => '- line ' + k + ' of answer ' + i).join('\n') }], ['text_end', {}]]) window.onAgentEvent(t, e);
      window.onAgentStopped(false);
    }, n);
    for (let i = 1; i <= 3; i++) { await burst(i); assert.ok(await atEnd(), 'the end of answer ' + i + ' is in view'); }
    await stream([['plan_ready', { title: 'Long plan', plan: Array.from({ length: 30 }, (_, k) => (k + 1) + '. Step').join('\n'), file_path: '/tmp/p.md' }],
      ['question', { question_id: 'Q', questions: [{ question: 'Which?', options: ['A', 'B'] }] }]]);
    assert.ok(await atEnd(), 'a plan and a question come into view');
    await page.evaluate(() => window.onAgentStopped(false));
    await shot('20-follows-the-answer');
    await wheelOverConversation(-100000);
    const userTop = await settledScrollTop();
    await burst(4);
    await atEnd();
    assert.equal(await settledScrollTop(), userTop, 'reading further up, the view stays put');
    await wheelOverConversation(100000);
    await settledScrollTop();
    await burst(5);
    assert.ok(await atEnd(), 'back at the end, it follows again');
  }],
  ['the composer shows the agent at work from the start of a run to its stop, beside Stop', async () => {
    assert.equal(await visible('#working'), false);
    await page.evaluate(() => window.onAgentStarted());
    assert.equal(await visible('#working'), true);
    assert.match(await page.$eval('#working', (w) => w.textContent), /Working/);
    assert.equal(await visible('#stop-button'), true);
    await shot('21-working');
    await page.evaluate(() => window.onAgentStopped(true));
    assert.equal(await visible('#working'), true, 'a queued message starts next');
    await page.evaluate(() => window.onAgentStopped(false));
    assert.equal(await visible('#working'), false);
    assert.equal(await visible('#stop-button'), false);
  }],
  ['a message that does not start stays in the composer, with the reason', async () => {
    const outcomes = [
      ['no key', () => window.onAgentEvent('error', { type: 'error', http_status: 0, error_code: 'no_api_key', code: 'no_api_key', message: 'No Anthropic API key configured. Open Settings to add one.' }), /No Anthropic API key/],
      ['session rejected', (state) => window.onInitialState(...state), /sign in/i],
      ['editor gone', null, /could not be reached/],
    ];
    for (const [what, refuse, reason] of outcomes) {
      await openPage();
      if (what === 'editor gone') await page.evaluate(() => { window.__answers.sendmessagewithrefs = () => Promise.reject(new Error('connection refused')); });
      await typeAndEnter('keep me: ' + what);
      if (refuse) await page.evaluate(refuse, ['/Game/BP_Hero', true, true, 'Sonnet 4.5', 'adaptive', 'Adaptive', 0, 'medium', false, '', true, 'u', 'v', true, true]);
      await waitFor(page, () => !document.querySelector('#send-status').hidden, null, 'the reason (' + what + ')', pageWait);
      assert.match(await sendStatus(), reason, what);
      assert.equal(await visible('#working'), false, what);
      if (what === 'session rejected') {
        assert.equal(await visible('#gate'), true);
        await page.evaluate(INITIAL_OK);
      }
      assert.equal(await inputText(), 'keep me: ' + what, what);
      if (what === 'no key') {
        await shot('22-message-kept');
        assert.equal(await page.$$eval('#conversation .msg.error', (m) => m.length), 0, 'said once, beside the message');
      }
    }
    // Sent again, it starts; what was typed meanwhile stays.
    await page.evaluate(() => { window.__answers.sendmessagewithrefs = undefined; });
    await page.keyboard.press('Enter');
    await page.keyboard.type(' and more');
    await runStarts('keep me: editor gone');
    assert.equal(await inputText(), 'and more');
    assert.equal(await sendStatus(), '');
  }],
  ['a page loaded again during a run offers queue, steer and stop', async () => {
    await openPage(initialWith({ running: true }));
    assert.equal(await page.$eval('#send-button', (b) => b.textContent), 'Queue');
    assert.equal(await visible('#stop-button'), true);
    assert.equal(await visible('#steer-button'), true);
    assert.equal(await visible('#working'), true);
    await typeAndEnter('after this run');
    assert.deepEqual((await lastCall('enqueuemessage')).slice(0, 1), ['after this run']);
    assert.equal((await calls('sendmessagewithrefs')).length, 0);
    await page.evaluate(initialWith({ running: false }));
    assert.equal(await page.$eval('#send-button', (b) => b.textContent), 'Send');
  }],
  ['the usage-data notice shows when consent is known and not given, and never hides the chat otherwise', async () => {
    await openPage(null);
    const rows = [];
    for (const eula of [false, true]) for (const session of [false, true]) for (const known of [false, true]) for (const consented of [false, true]) {
      await page.evaluate(initialWith({ eula, session, known, consented }));
      const gate = await page.$eval('#gate', (g) => (g.hidden ? '' : g.textContent));
      const notice = /Usage data/.test(gate);
      const chat = await visible('#conversation') && await visible('#composer');
      rows.push({ eula, session, known, consented, notice, chat });
    }
    const expected = rows.map(({ eula, session, known, consented }) => {
      const notice = eula && session && known && !consented;
      return { eula, session, known, consented, notice, chat: eula && session && !notice };
    });
    assert.deepEqual(rows, expected);
    await page.evaluate(initialWith({ known: true, consented: false }));
    await clickButton('Acknowledge', 'gate');
    assert.equal((await calls('accepttelemetryconsent')).length, 1);
  }],
  ['after signing out the header button signs in', async () => {
    await openPage();
    await page.click('#account-button');
    assert.equal((await calls('orvanelogout')).length, 1);
    assert.equal(await page.$eval('#account-button', (b) => b.textContent), 'Sign in');
    assert.match(await page.$eval('#gate', (g) => g.textContent), /Sign in to Orvane/);
    await page.click('#account-button');
    assert.equal((await calls('beginorvanelogin')).length, 1);
    assert.equal((await calls('orvanelogout')).length, 1, 'not asked to sign out again');
  }],
  ['a question closes when its run stops', async () => {
    await openPage();
    await page.evaluate(() => window.onAgentStarted());
    await stream([['question', { question_id: 'QX', questions: [{ question: 'Which type?', options: [{ label: 'float' }, { label: 'int' }] }] }]]);
    await page.evaluate(() => window.onAgentStopped(false));
    const question = await page.$eval('.question', (q) => ({ enabled: [...q.querySelectorAll('input,button')].filter((i) => !i.disabled).length, text: q.textContent }));
    assert.equal(question.enabled, 0);
    assert.match(question.text, /stopped before this was answered/);
    assert.equal((await calls('answerquestion')).length, 0);
  }],
  ['a focused Blueprint that is also mentioned is referenced once, as focused', async () => {
    await page.evaluate(() => { window.__answers.searchassets = JSON.stringify([{ path: '/Game/BP_Hero.BP_Hero', name: 'BP_Hero', class: 'Blueprint' }]); });
    await page.focus('#input');
    await page.keyboard.type('fix @BP_H');
    await page.waitForSelector('#mention-popup:not([hidden]) div', { timeout: pageWait });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    const [, refs] = await lastCall('sendmessagewithrefs');
    assert.deepEqual(JSON.parse(refs), [{ path: '/Game/BP_Hero.BP_Hero', name: 'BP_Hero', class: 'Blueprint', focused: true }]);
  }],
  ['the layout fits narrow panels: the history opens over the chat, nothing scrolls sideways', async () => {
    for (const width of [420, 320]) {
      await openPage(INITIAL_OK, { width });
      await page.evaluate(() => {
        window.__answers.listsessions = JSON.stringify([{ id: 'S1', title: 'A conversation with a long title that does not fit', model: 'm', modified: '', cost_usd: 0, turn_count: 2 }]);
        window.onAgentStarted();
        window.onQueueState([{ id: 'q', text: 'a queued message with a long text that goes on' }]);
        window.onDiffReady(3, false);
        window.onUserMessageBroadcast('/Game/Some/Very/Long/Folder/Path/To/An/Asset/BP_WithAVeryLongNameThatDoesNotBreak.BP_WithAVeryLongNameThatDoesNotBreak');
      });
      await stream([['text_start', {}], ['text_delta', { text: '| a | b | c | d |\n|---|---|---|---|\n| one long cell | another long cell | a third long cell | and a fourth |\n\n```\na code line that is much longer than the narrow panel is wide, and scrolls in its own box\n```\n' }], ['text_end', {}],
        ['plan_ready', { title: 'Plan', plan: 'Do it', file_path: '/a/very/long/path/to/the/plan/file/in/the/saved/folder/of/the/project/plan.md' }]]);
      await page.click('#open-history');
      await page.waitForSelector('#session-list li', { timeout: pageWait });
      const layout = await page.evaluate(() => {
        const wide = [...document.querySelectorAll('body *')].filter((n) => {
          if (n.closest('pre, table') || n.getClientRects().length === 0) return false;
          const r = n.getBoundingClientRect();
          return r.right > window.innerWidth + 0.5 || (n.scrollWidth > n.clientWidth + 1 && getComputedStyle(n).overflowX !== 'hidden' && n.tagName !== 'SELECT');
        }).map((n) => n.tagName + '#' + n.id + '.' + n.className);
        return { wide, page: document.documentElement.scrollWidth - window.innerWidth, chat: document.querySelector('#conversation').getBoundingClientRect().width,
          history: document.querySelector('#history').getBoundingClientRect().right };
      });
      assert.deepEqual(layout.wide, [], width + ' px');
      assert.equal(layout.page, 0, width + ' px');
      assert.ok(layout.chat >= width - 1, width + ' px: the chat keeps the width (' + layout.chat + ')');
      assert.ok(layout.history <= width, width + ' px: the history is in view');
      await shot('23-narrow-' + width + '-history');
      await page.click('#session-list li .title');
      assert.equal(await page.$eval('#history', (h) => h.hidden), true, 'picking a conversation shows it');
    }
  }],
  ['small things: an empty chat says what to do, thinking reads as Markdown', async () => {
    await openPage();
    assert.equal(await visible('#empty-hint'), true);
    assert.match(await page.$eval('#empty-hint', (h) => h.textContent), /@ to mention an asset/);
    await page.evaluate(() => window.onAgentStarted());
    await stream([['thinking_delta', { text: '**Reading** the ' }], ['thinking_delta', { text: 'graph' }], ['thinking', { text: '**Reading** the graph' }],
      ['thinking_delta', { text: '*Cut short* by a tool call' }], ['tool_call', { step: 1, tool: 'read_blueprint', args: {} }]]);
    assert.equal(await visible('#empty-hint'), false);
    assert.deepEqual(await page.$$eval('details.thinking .body', (b) => b.map((x) => x.innerHTML.replace(/\s+/g, ' ').trim())),
      ['<p><strong>Reading</strong> the graph</p>', '<p><em>Cut short</em> by a tool call</p>']);
  }],
  ['in a browser tab the agreement, the sign-in page and plans open in new tabs; the editor\'s key window is not offered', async () => {
    const served = await servePage(pagePath);
    try {
      // A tab that opens: its page, closed once seen.
      const opened = (test) => browser.waitForTarget((t) => test(t.url()), { timeout: pageWait }).then(async (t) => { const p = await t.page(); if (p) await p.close(); });
      await openPage(initialWith({ eula: false, session: false, eulaUrl: served.base + '/eula' }), { url: served.base + '/' });
      const agreement = opened((u) => u === served.base + '/eula');
      await clickButton('Read the agreement', 'gate');
      await agreement;
      assert.equal((await calls('openinbrowser')).length, 0);
      await page.evaluate(initialWith({ session: false }));
      await clickButton('Sign in', 'gate');
      await page.evaluate((base) => window.onOrvaneLoginResult({ code: 'C', confirm_number: '4711', verification_url: base + '/verify', expires_in_seconds: 600, poll_interval_seconds: 60 }), served.base);
      assert.match(await page.$eval('#login-status', (s) => s.textContent), new RegExp('4711.*' + served.base + '/verify'));
      await shot('24-browser-tab-sign-in');
      const verify = opened((u) => u === served.base + '/verify');
      await page.click('#login-status a');
      await verify;
      await page.evaluate(initialWith());
      await stream([['plan_ready', { title: 'Door plan', plan: '# Steps\n1. Make the door', file_path: '/tmp/plan.md' }]]);
      const plan = browser.waitForTarget((t) => t.url().startsWith('blob:' + served.base), { timeout: pageWait });
      await clickButton('Open plan file');
      const planPage = await (await plan).page();
      try { await waitFor(planPage, () => document.body && /Make the door/.test(document.body.innerText), null, 'the plan in its tab', pageWait); }
      finally { await planPage.close(); }
      assert.equal((await calls('openplanineditor')).length, 0);
      await page.evaluate(() => { window.__answers.hasapikey = false; });
      await page.evaluate(initialWith().replace("true, true, 'Sonnet", "true, false, 'Sonnet"));
      await page.waitForSelector('#api-key-input', { timeout: pageWait });
      assert.deepEqual(await page.$$eval('#notices button', (b) => b.map((x) => x.textContent).filter((t) => /Keystore/.test(t))), []);
    } finally {
      served.close();
    }
  }],
  ['a message waiting for the editor is not offered again: it can be cancelled, then sent once more', async () => {
    await openPage();
    await page.evaluate(() => { window.__answers.cancelsend = true; });
    await typeAndEnter('only once');
    assert.equal(await visible('#send-button'), false, 'Send is not offered while the message waits');
    assert.equal(await visible('#cancel-send'), true);
    await page.keyboard.press('Enter');
    await page.click('#send-button').catch(() => {});
    assert.equal((await calls('sendmessagewithrefs')).length, 1, 'sent once');
    await page.click('#cancel-send');
    await waitFor(page, () => /Cancelled/.test(document.querySelector('#send-status').textContent), null, 'the cancel');
    assert.equal((await calls('cancelsend')).length, 1);
    assert.equal(await inputText(), 'only once', 'the cancelled message is kept');
    assert.equal(await visible('#send-button'), true);
    await page.keyboard.press('Enter');
    assert.equal((await calls('sendmessagewithrefs')).length, 2);
    // A cancel that comes too late (the run started) leaves the message to its run.
    await page.evaluate(() => { window.__answers.cancelsend = false; });
    await page.keyboard.press('Escape');
    await waitFor(page, () => window.__calls.filter((c) => c.name === 'cancelsend').length === 2, null, 'the second cancel');
    assert.equal(await visible('#cancel-send'), true, 'still on its way');
    await runStarts('only once');
    assert.equal(await inputText(), '');
    assert.equal(await sendStatus(), '');
    assert.equal(await visible('#send-button'), true);
  }],
  ['the history works from the keyboard: Tab and arrows move, Enter opens, Delete asks, Esc closes', async () => {
    await openPage();
    await page.evaluate(() => {
      window.__answers.listsessions = JSON.stringify(['A', 'B', 'C'].map((n) => ({ id: 'S-' + n, title: 'Conversation ' + n, model: 'm', modified: '', cost_usd: 0, turn_count: 1 })));
      window.__answers.loadsession = (id) => JSON.stringify([{ type: 'user_message', content: 'Opened ' + id }]);
    });
    await page.focus('#open-history');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#session-list li button.open');
    const focused = () => page.evaluate(() => { const a = document.activeElement; const li = a.closest('li'); return (li ? li.dataset.id + ':' : '') + (a.className || a.id); });
    await waitFor(page, () => document.activeElement.closest('#session-list'), null, 'focus in the list');
    assert.equal(await focused(), 'S-A:open');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(), 'S-B:open');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'S-B:danger', 'Tab reaches the row\'s Delete');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'S-C:open', 'and then the next row');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await waitFor(page, () => /Opened S-B/.test(document.querySelector('#conversation').textContent), null, 'the opened conversation');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Delete');
    await waitFor(page, () => window.__calls.some((c) => c.name === 'deletesession'), null, 'the delete');
    assert.deepEqual(await lastCall('deletesession'), ['S-C'], 'asked, then deleted');
    await shot('31-history-keyboard');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#history', (h) => h.hidden), true, 'Esc closes the history');
    assert.equal(await focused(), 'open-history', 'focus goes back to the button that opened it');
    assert.equal((await calls('abort')).length, 0);
  }],
  ['sign-in is not offered while the agreement shows', async () => {
    await openPage(initialWith({ eula: false, session: false }));
    assert.equal(await visible('#account-button'), false);
    assert.equal(await page.$$eval('#gate button', (b) => b.filter((x) => /Sign in/.test(x.textContent)).length), 0);
    await page.evaluate(initialWith({ session: false }));
    assert.equal(await visible('#account-button'), true, 'after the agreement the header offers it');
    assert.equal(await page.$eval('#account-button', (b) => b.textContent), 'Sign in');
  }],
  ['a stopped run says so; queued messages that start after a stop are announced; a plan build shows as the button pressed', async () => {
    await openPage();
    await runStarts('Make a long change');
    await page.evaluate(() => window.onQueueState([{ id: 'q', text: 'then this' }]));
    await stream([['text_start', {}], ['text_delta', { text: 'Half an ans' }]]);
    await page.click('#stop-button');
    assert.equal((await calls('abort')).length, 1);
    await stream([['done', { status: 'aborted' }]]);
    await page.evaluate(() => { window.onQueueState([]); window.onAgentStopped(true); });
    const tail = await page.$$eval('#conversation .msg', (m) => m.slice(-3).map((x) => x.className + ': ' + x.textContent.trim()));
    assert.deepEqual(tail, ['msg assistant: Half an ans', 'msg note stopped: Stopped', 'msg note: Your queued messages go on: the next one starts now.']);
    await page.evaluate(() => { window.onUserMessageBroadcast('Implement this approved plan. The plan file is at /p/Saved/OrvaneAI/plans/door.md.\n\n# Door\n1. Make it'); window.onAgentStarted(); });
    await stream([['done', { status: 'completed' }]]);
    await page.evaluate(() => window.onAgentStopped(false));
    assert.equal(await page.$$eval('#conversation .msg.user', (m) => m.at(-1).textContent), 'Build this plan (door.md)');
    assert.equal(await page.$$eval('#conversation .stopped', (m) => m.length), 1, 'a finished run is not marked');
    await shot('32-stopped');
  }],
  ['queue moves address the rows the user sees, past a message that steers next', async () => {
    await page.evaluate(() => { window.onAgentStarted(); window.onQueueState([{ id: 'S', text: 'steer', steer: true }, { id: 'A', text: 'first' }, { id: 'B', text: 'second' }]); });
    assert.equal(await page.$$eval('#queue .item[data-id="S"] button', (b) => b.length), 0, 'the steer keeps its place');
    await clickButton('↓', 'queue');
    assert.deepEqual(await lastCall('movequeued'), ['A', 1]);
    const [up] = await page.$$('xpath/.//div[@data-id="B"]//button[text()="↑"]');
    await up.click();
    assert.deepEqual(await lastCall('movequeued'), ['B', 0]);
    await page.evaluate(() => { window.onQueueState([]); window.onAgentStopped(false); });
  }],
  ['a review whose Blueprint is gone says so', async () => {
    await page.evaluate(() => { window.onDiffReady(1, false); window.onDiffResolved('blueprint_missing'); });
    assert.match(await page.$eval('#notices', (n) => n.textContent), /no longer exists/);
    assert.equal(await page.$eval('#review', (r) => r.hidden), true, 'the bar goes, as after a Reject');
  }],
  ['the server dot turns grey when a call cannot reach the editor, and back once one does', async () => {
    assert.equal(await page.$eval('#server-dot', (d) => d.className), 'on');
    await page.evaluate(() => { window.__answers.listsessions = () => Promise.reject(new TypeError('Failed to fetch')); });
    await page.click('#open-history');
    await waitFor(page, () => document.querySelector('#server-dot').classList.contains('gone'), null, 'the grey dot');
    assert.match(await page.$eval('#server-dot', (d) => d.title), /cannot be reached/);
    await page.evaluate(() => { window.__answers.listsessions = '[]'; });
    await page.keyboard.press('Escape');
    await page.click('#open-history');
    await waitFor(page, () => !document.querySelector('#server-dot').classList.contains('gone'), null, 'the dot back');
    await page.keyboard.press('Escape');
  }],
  ['a 20,000-message conversation restored from the tab state opens at its end; earlier slices come on "Show earlier" and on scrolling up', async () => {
    await openPage(null);
    // User message, assistant turn with a tool call, its result; 20,001 entries, so that the last slice would begin
    // at a tool result without its call.
    await page.evaluate((count) => {
      const entries = Array.from({ length: count }, (_, i) => (i % 3 === 0 ? { type: 'user_message', content: 'Message ' + i }
        : i % 3 === 1 ? { type: 'assistant_message', content: [{ type: 'text', text: 'Answer **' + i + '**' }, { type: 'tool_use', id: 't' + i, name: 'read_blueprint', input: {} }] }
          : { type: 'tool_result_message', results: [{ type: 'tool_result', tool_use_id: 't' + (i - 1), content: '{"success":true}' }] }));
      window.__answers.loadtabstate = JSON.stringify({ session: 'S-BIG', draft: 'half typed' });
      window.__answers.loadsession = JSON.stringify(entries);
    }, 20001);
    await page.evaluate(INITIAL_OK);
    await waitFor(page, () => /Answer 19999/.test(document.querySelector('#conversation').textContent), null, 'the end of the restored conversation');
    assert.deepEqual(await lastCall('setsessionid'), ['S-BIG']);
    assert.equal(await inputText(), 'half typed');
    assert.ok(await atEnd(), 'the end is in view');
    const drawn = () => page.$$eval('#conversation .msg.user', (m) => m.length);
    assert.ok(await drawn() <= 40, 'one slice is drawn, not the whole conversation (' + await drawn() + ' user messages)');
    assert.deepEqual(await page.$$eval('#conversation details.tool summary', (s) => [...new Set(s.map((x) => x.textContent))]), ['⚙ read_blueprint — done'], 'each result is with its call');
    assert.equal(await page.$eval('#conversation .earlier button', (b) => b.textContent), 'Show earlier messages');
    // The view keeps its place when an earlier slice comes in above it (clicked where it is, without scrolling).
    const topOf = (text) => page.evaluate((t) => [...document.querySelectorAll('#conversation .msg.user')].find((m) => m.textContent === t).getBoundingClientRect().top, text);
    const placed = await topOf('Message 19998');
    await page.$eval('#conversation .earlier button', (b) => b.click());
    await waitFor(page, () => document.querySelectorAll('#conversation .msg.user').length > 40, null, 'the earlier slice');
    assert.ok(Math.abs(await topOf('Message 19998') - placed) <= 1, 'the view stays on what was in view');
    assert.ok(await drawn() > 60 && await drawn() <= 70, 'one more slice');
    await wheelOverConversation(-100000);
    await waitFor(page, () => document.querySelectorAll('#conversation .msg.user').length > 70, null, 'a slice drawn by scrolling up');
    await shot('33-long-conversation');
  }],
  ['a damaged stored line costs only itself: the rest shows, the history list and the tab state are updated', async () => {
    await openPage();
    await page.evaluate(() => {
      window.__answers.listsessions = JSON.stringify([{ id: 'S-BAD', title: 'Damaged', model: 'm', modified: '', cost_usd: 0, turn_count: 1 }]);
      window.__answers.loadsession = JSON.stringify([
        { type: 'user_message', content: 'Before the damage' },
        { type: 'assistant_message', content: [null, 5, 'text', [1], { type: 'text', text: 'Kept answer' }, { type: 'tool_use', id: 'k', name: 'read_blueprint', input: {} }] },
        { type: 'tool_result_message', results: 5 }, { type: 'tool_result_message', results: [null, 'x', { tool_use_id: 'k', content: '{"success":true}' }] },
        null, 7, 'line', [], { type: 'token_stats', input: 'many' }, { type: 'error' },
        { type: 'user_message', content: 'After the damage' }]);
    });
    await page.click('#open-history');
    await page.waitForSelector('#session-list li[data-id="S-BAD"]');
    const listed = (await calls('listsessions')).length;
    const saved = (await calls('savetabstate')).length;
    await page.click('#session-list li[data-id="S-BAD"] .title');
    await waitFor(page, () => /After the damage/.test(document.querySelector('#conversation').textContent), null, 'the rest of the conversation');
    assert.deepEqual(await page.$$eval('#conversation .msg.user', (m) => m.map((x) => x.textContent)), ['Before the damage', 'After the damage']);
    assert.match(await page.$eval('#conversation', (c) => c.textContent), /Kept answer/);
    assert.equal(await page.$eval('#conversation details.tool summary', (x) => x.textContent), '⚙ read_blueprint — done');
    await waitFor(page, (n) => window.__calls.filter((c) => c.name === 'listsessions').length > n, listed, 'the history list refresh');
    assert.ok((await calls('savetabstate')).length > saved, 'the tab state is saved');
    assert.deepEqual(JSON.parse((await lastCall('savetabstate'))[0]).session, 'S-BAD');
  }],
  // Chromium reports the sanitiser's inert parse of hostile text as a blocked handler; nothing runs (see above).
  ['no page errors over the whole run', async () => { assert.deepEqual(problems.filter((p) => !/inline event handler violates/.test(p)), []); }],
  ['(closing the page)', async () => { await page.close(); }],
];
}
