// The real headless editor with --browser, as `./orvane serve` runs it, against a fake vendor backend and a fake
// model server (the Responses event stream) on 127.0.0.1; Chromium opens the printed chat panel address and a
// user signs in, sends a message, sees the tool call and the streamed answer.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { cpSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { waitFor } from './BrowserHarness.mjs';

// The real host answers through its game thread, next to the other tests of a busy CI machine: waits allow far
// more than any healthy run takes.
const hostWait = 60000;

function listen(handler) {
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => handler(req, res, body));
  });
  return new Promise((resolveServer) => server.listen(0, '127.0.0.1', () => resolveServer(server)));
}
const baseOf = (server) => 'http://127.0.0.1:' + server.address().port;
const sse = (type, data) => 'event: ' + type + '\ndata: ' + JSON.stringify(Object.assign({ type }, data)) + '\n\n';
const completed = () => sse('response.completed', { response: { id: 'resp_1', object: 'response', status: 'completed', usage: { input_tokens: 100, output_tokens: 10, total_tokens: 110 } } });

function functionCallReply(name, args, callId) {
  const item = { type: 'function_call', id: 'fc_1', call_id: callId, name, arguments: JSON.stringify(args) };
  return sse('response.output_item.added', { output_index: 0, item: Object.assign({}, item, { arguments: '' }) })
    + sse('response.function_call_arguments.delta', { item_id: 'fc_1', output_index: 0, delta: item.arguments })
    + sse('response.function_call_arguments.done', { item_id: 'fc_1', output_index: 0, arguments: item.arguments })
    + sse('response.output_item.done', { output_index: 0, item }) + completed();
}

function textReply(pieces) {
  const text = pieces.join('');
  return sse('response.output_item.added', { output_index: 0, item: { id: 'msg_1', type: 'message', status: 'in_progress', role: 'assistant', content: [] } })
    + pieces.map((delta) => sse('response.output_text.delta', { item_id: 'msg_1', output_index: 0, content_index: 0, delta })).join('')
    + sse('response.output_text.done', { item_id: 'msg_1', output_index: 0, content_index: 0, text })
    + sse('response.output_item.done', { output_index: 0, item: { id: 'msg_1', type: 'message', status: 'completed', role: 'assistant', content: [{ type: 'output_text', text, annotations: [] }] } })
    + completed();
}

export async function flowCases(browser, { editorHost, pluginStage, sampleProject, shots }) {
  const backendCalls = [];
  const backend = await listen((req, res, body) => {
    backendCalls.push(req.url);
    const json = (status, value) => { res.writeHead(status, { 'Content-Type': 'application/json' }); res.end(JSON.stringify(value)); };
    if (req.url === '/auth/plugin/start') return json(200, { code: 'DEV-CODE', confirm_number: '4711', verification_url: 'http://127.0.0.1:9/verify', expires_in_seconds: 600, poll_interval_seconds: 1 });
    if (req.url === '/auth/plugin/poll') return json(200, { status: 'claimed', token: 'session-token', user: { id: 'u1', email: 'flow@example.com', display_name: 'Flow' } });
    return json(503, { error: 'not here' });
  });
  // A slow reply is held until its case lets it go: the run is still waiting for it however slowly the machine runs.
  const held = [];
  const holdReply = (reply) => new Promise((r) => held.push(() => r(reply)));
  const releaseHeld = () => held.splice(0).forEach((release) => release());
  // The reply follows from the conversation so far (the agent may add turns of its own, such as a nudge); the
  // later steps go by the newest user message alone.
  const modelReply = (body) => {
    const newest = body.slice(body.lastIndexOf('"role":"user"'));
    if (newest.includes('Reload during this')) return holdReply(textReply(['Slow answer after the reload.']));
    if (newest.includes('queued after the reload')) return textReply(['Queued one answered.']);
    if (newest.includes('Which model runs this')) return textReply(['Kept message answered.']);
    if (body.includes('"call_id":"call_insert"')) return textReply(['Added a Print String.']);
    if (body.includes('Add a print to')) return functionCallReply('insert_node', { blueprint: '/Game/Blueprints/BP_Door', node: 'Print String' }, 'call_insert');
    if (body.includes('Hold on a while')) return holdReply(textReply(['Too late.']));
    if (body.includes('and steer to this')) return textReply(['Steered.']);
    if (body.includes('Take your time')) return holdReply(textReply(['Slow answer.']));
    if (body.includes('"call_id":"call_question"')) return textReply(['You chose ', 'well.']);
    if (body.includes('Paint it')) return functionCallReply('ask_user', { questions: [{ question: 'Which colour?', options: ['Red', 'Blue'] }] }, 'call_question');
    if (body.includes('"call_id":"call_search"')) {
      return textReply(['Found the **assets**. ', 'Markup stays text: <img src=x onerror="window.__pwned=1"> ', '<script>window.__pwned=2</script>',
        '\n\n' + Array.from({ length: 40 }, (_, i) => '- /Game/Blueprints/Asset_' + i).join('\n')]);
    }
    if (body.includes('Which assets are there?')) return functionCallReply('search_assets', { query: 'BP' }, 'call_search');
    return textReply(['Nothing scripted.']);
  };
  const modelRequests = [];
  const model = await listen((req, res, body) => {
    modelRequests.push(body);
    res.writeHead(200, { 'Content-Type': 'text/event-stream' });
    Promise.resolve(modelReply(body)).then((reply) => res.end(reply));
  });

  const work = mkdtempSync(join(tmpdir(), 'orvane-flow-'));
  const project = join(work, 'DemoProject');
  cpSync(sampleProject, project, { recursive: true, filter: (src) => !/\/(Saved|Plugins)$/.test(src) });
  mkdirSync(join(project, 'Plugins'), { recursive: true });
  symlinkSync(pluginStage, join(project, 'Plugins', 'OrvaneAI'));
  mkdirSync(join(work, 'home'));
  const env = Object.fromEntries(Object.entries(process.env).filter(([k]) => !/^(ORVANEAI_|OPENAI_|ANTHROPIC_|MINIMAX_)/.test(k) && k !== 'HOME'));
  Object.assign(env, { HOME: join(work, 'home'), ORVANE_BACKEND_URL: baseOf(backend), ORVANE_TELEMETRY_DISABLE: '1',
    ORVANEAI_EVAL_MODEL: 'gpt-5.4', OPENAI_API_KEY: 'sk-flow-test', OPENAI_BASE_URL: baseOf(model) });
  const toolPort = await new Promise((r) => { const s = createServer(); s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => r(p)); }); });
  const host = spawn(editorHost, ['--project', project, '--port', String(toolPort), '--browser'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  host.stdout.on('data', (c) => { output += c; });
  host.stderr.on('data', (c) => { output += c; });
  const printed = await new Promise((resolveLine) => {
    const timer = setInterval(() => {
      const m = /Chat panel: (\S.*)\n/.exec(output);
      if (m || host.exitCode !== null) { clearInterval(timer); resolveLine(m ? m[1] : null); }
    }, 50);
    setTimeout(() => { clearInterval(timer); resolveLine(null); }, 60000);
  });
  const cleanUp = async () => {
    releaseHeld();
    if (host.exitCode === null) { host.kill('SIGINT'); await new Promise((r) => host.on('exit', r)); }
    backend.close(); model.close();
    rmSync(work, { recursive: true, force: true });
  };
  if (printed === 'no open panel shows a web page' && output.includes("Loaded module 'OrvaneAI'")) {
    // This build's chat panel has no browser yet: there is no page to drive.
    console.log('skip full flow: the chat panel of this build shows no web page');
    await cleanUp();
    return [];
  }
  let page;
  const serverToken = () => readFileSync(join(work, 'home', '.orvane', 'server_token'), 'utf8').trim();
  // The Blueprint's graph as the tool server exports it: the T3D text of every node.
  const doorText = async () => {
    const answer = await fetch('http://127.0.0.1:' + toolPort + '/api/v1/export_t3d', { method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Orvane-Token': serverToken() }, body: JSON.stringify({ blueprint: '/Game/Blueprints/BP_Door' }) });
    return (await answer.json()).data.t3d;
  };
  const nodeCount = (text) => (text.match(/Begin Object/g) || []).length;
  // The conversation shows its end; two frames give the page's scroll after layout its turn.
  const atEnd = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
    const c = document.querySelector('#conversation');
    done(c.scrollHeight > c.clientHeight && c.scrollHeight - c.scrollTop - c.clientHeight <= 2);
  }))));
  const typeAndEnter = async (text) => { await page.focus('#input'); await page.keyboard.type(text); await page.keyboard.press('Enter'); };
  return [
    ['full flow: ./orvane serve prints the chat panel address', async () => {
      assert.match(printed || '', /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}\/\d+\/$/, output);
    }],
    ['full flow: agreement, device sign-in against the backend, then the chat', async () => {
      page = await browser.newPage();
      await page.setViewport({ width: 900, height: 700 });
      await page.goto(printed, { waitUntil: 'load' });
      await waitFor(page, () => /agreement/i.test(document.querySelector('#gate').textContent), null, 'the agreement gate', hostWait);
      await (await page.$$('xpath/.//div[@id="gate"]//button[text()="Accept"]'))[0].click();
      await waitFor(page, () => /Sign in/.test(document.querySelector('#gate').textContent), null, 'the sign-in gate', hostWait);
      await (await page.$$('xpath/.//div[@id="gate"]//button[text()="Sign in"]'))[0].click();
      await waitFor(page, () => /4711/.test(document.querySelector('#gate').textContent), null, 'the confirm number', hostWait);
      await page.screenshot({ path: join(shots, '14-flow-sign-in.png') });
      // Once claimed, the re-sent initial state replaces the sign-in screen (by the consent notice, or the chat).
      await page.waitForFunction(() => {
        const gate = document.querySelector('#gate');
        const ack = [...gate.querySelectorAll('button')].find((b) => b.textContent === 'Acknowledge');
        if (ack) ack.click();
        return gate.hidden;
      }, { timeout: hostWait, polling: 200 }).catch(async (e) => {
        throw new Error('the gate stayed: ' + await page.$eval('#gate', (g) => g.textContent) + ' / backend: ' + backendCalls.join(' '));
      });
      assert.ok(backendCalls.includes('/auth/plugin/start') && backendCalls.includes('/auth/plugin/poll'), backendCalls.join(' '));
    }],
    ['full flow: a message runs the agent; the tool call and the streamed answer appear; markup stays text', async () => {
      await page.focus('#input');
      await page.keyboard.type('Which assets are there?');
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.querySelector('.msg.user'), null, 'the user message', hostWait);
      await waitFor(page, () => [...document.querySelectorAll('.msg.assistant')].some((m) => /Markup stays text/.test(m.textContent)), null, 'the streamed answer', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the run', hostWait);
      assert.equal(await page.$eval('.msg.user', (m) => m.textContent), 'Which assets are there?');
      assert.equal(await page.$eval('details.tool summary', (s) => s.textContent), '⚙ search_assets — done');
      const answer = await page.$$eval('.msg.assistant .md', (m) => ({ html: m.at(-1).innerHTML, text: m.at(-1).textContent }));
      assert.match(answer.html, /<strong>assets<\/strong>/);
      assert.match(answer.text, /<img src=x onerror="window.__pwned=1">/);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.ok(await atEnd(), 'the long answer is followed to its end');
      assert.equal(await page.$eval('#input', (i) => i.value), '', 'the message left the composer once its run started');
      await page.screenshot({ path: join(shots, '15-flow-answer-with-tool-call.png') });
    }],
    ['full flow: the agent asks a question and the answer goes back to the model', async () => {
      await page.focus('#input');
      await page.keyboard.type('Paint it');
      await page.keyboard.press('Enter');
      await page.waitForSelector('.question input[value="Blue"]', { timeout: hostWait });
      assert.ok(await atEnd(), 'the question comes into view');
      await page.screenshot({ path: join(shots, '25-flow-follows-to-the-question.png') });
      await page.click('.question input[value="Blue"]');
      await (await page.$$('xpath/.//div[contains(@class,"question")]//button[text()="Answer"]'))[0].click();
      await waitFor(page, () => [...document.querySelectorAll('.msg.assistant')].some((m) => /You chose well/.test(m.textContent)), null, 'the answer after the question', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the run', hostWait);
      const answerTurn = modelRequests.find((body) => body.includes('"call_id":"call_question"')) || ('requests: ' + modelRequests.length);
      assert.ok(/answered[^,]*true/.test(answerTurn) && answerTurn.includes('Blue'), answerTurn.slice(-600));
    }],
    ['full flow: a message typed during a run is queued, then steers the run', async () => {
      await page.focus('#input');
      await page.keyboard.type('Take your time');
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Queue', null, 'the running state', hostWait);
      assert.match(await page.$eval('#working', (w) => (w.hidden ? '' : w.textContent)), /Working/, 'the composer shows the agent at work');
      assert.equal(await page.$eval('#stop-button', (b) => b.hidden), false);
      await page.screenshot({ path: join(shots, '26-flow-working.png') });
      await page.keyboard.type('and steer to this');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#queue:not([hidden]) .item', { timeout: hostWait });
      assert.equal(await page.$eval('#queue .item .text', (t) => t.textContent), 'and steer to this');
      await page.screenshot({ path: join(shots, '18-flow-queued-message.png') });
      await (await page.$$('xpath/.//div[@id="queue"]//button[text()="Steer now"]'))[0].click();
      await waitFor(page, () => [...document.querySelectorAll('.msg.assistant')].some((m) => /Steered\./.test(m.textContent)), null, 'the steered answer', hostWait);
      await waitFor(page, () => document.querySelector('#queue').hidden && document.querySelector('#send-button').textContent === 'Send', null, 'the empty queue and the end of the run', hostWait);
      releaseHeld(); // the slow reply goes to a call that the steer ended
      assert.ok(!(await page.$eval('#conversation', (c) => c.textContent)).includes('Slow answer.'), 'the slow run was stopped by the steer');
    }],
    ['full flow: Esc aborts a run; the conversation is in one session file', async () => {
      await page.focus('#input');
      await page.keyboard.type('Hold on a while');
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Queue', null, 'the running state', hostWait);
      await page.keyboard.press('Escape');
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the aborted run', hostWait);
      releaseHeld();
      await new Promise((r) => setTimeout(r, 1000)); // the reply is out now: it must not show up
      assert.ok(!(await page.$eval('#conversation', (c) => c.textContent)).includes('Too late.'), 'the aborted run shows no late answer');
      const sessions = readdirSync(join(project, 'Saved', 'OrvaneAI', 'sessions')).filter((f) => f.endsWith('.jsonl'));
      assert.equal(sessions.length, 1, sessions.join(' '));
      const text = readFileSync(join(project, 'Saved', 'OrvaneAI', 'sessions', sessions[0]), 'utf8');
      assert.equal(JSON.parse(text.split('\n')[0]).type, 'session_start');
      let at = 0;
      for (const message of ['Which assets are there?', 'Paint it', 'Take your time', 'and steer to this', 'Hold on a while']) {
        const found = text.indexOf(message, at);
        assert.ok(found > at, message + ' is recorded after the messages before it');
        at = found;
      }
    }],
    ['full flow: a page loaded again during a run queues the next message, and the run goes on', async () => {
      await typeAndEnter('Reload during this');
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Queue', null, 'the running state', hostWait);
      await page.reload({ waitUntil: 'load' });
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Queue' && !document.querySelector('#stop-button').hidden
        && !document.querySelector('#steer-button').hidden, null, 'queue, steer and stop after the reload', hostWait);
      await typeAndEnter('queued after the reload');
      await page.waitForSelector('#queue:not([hidden]) .item', { timeout: hostWait });
      await page.screenshot({ path: join(shots, '27-flow-reloaded-during-a-run.png') });
      releaseHeld();
      await waitFor(page, () => /Queued one answered\./.test(document.querySelector('#conversation').textContent), null, 'the queued message\'s answer', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the runs', hostWait);
      assert.match(await page.$eval('#conversation', (c) => c.textContent), /Slow answer after the reload\./);
    }],
    ['full flow: an agent change to a mentioned Blueprint is reviewed: reject takes it back, re-apply and accept keep it', async () => {
      const before = await doorText();
      await page.focus('#input');
      await page.keyboard.type('Add a print to @BP_Do');
      // The picker answers each keystroke; wait for the answer to the whole name before picking its first row.
      await waitFor(page, () => { const p = document.querySelector('#mention-popup'); return !p.hidden && p.firstChild && p.firstChild.firstChild.textContent === 'BP_Door'; },
        null, 'BP_Door in the mention picker', hostWait);
      await page.keyboard.press('Enter'); // picks the mention
      await page.keyboard.press('Enter'); // sends
      const reviewSays = (pattern) => waitFor(page, (p) => new RegExp(p).test(document.querySelector('#review').textContent), pattern, 'the review: ' + pattern, hostWait)
        .catch(async (e) => { throw new Error(e.message + ' / review: ' + await page.$eval('#review', (r) => r.textContent) + ' / chat: ' + (await page.$eval('#conversation', (c) => c.textContent)).slice(-400)); });
      await reviewSays('1 change to BP_Door by the agent awaits');
      assert.equal(nodeCount(await doorText()), nodeCount(before) + 1);
      await page.screenshot({ path: join(shots, '19-flow-review-open.png') });
      await (await page.$$('xpath/.//div[@id="review"]//button[text()="Reject"]'))[0].click();
      await reviewSays('Changes to BP_Door rejected');
      assert.equal(await doorText(), before, 'reject restores the graph as it was');
      // The review belongs to its conversation: a new one shows no bar, going back shows it again.
      await page.evaluate(() => document.querySelector('#new-session').click());
      await waitFor(page, () => document.querySelector('#review').hidden, null, 'no review in a new conversation', hostWait);
      await page.evaluate(() => document.querySelector('#open-history').click());
      // The conversation just reviewed is the one changed last: first in the history.
      await waitFor(page, () => document.querySelector('#session-list li .title'), null, 'the reviewed conversation in the history', hostWait);
      await page.evaluate(() => document.querySelector('#session-list li .title').click());
      await reviewSays('Changes to BP_Door rejected');
      await page.evaluate(() => { const h = document.querySelector('#history'); if (!h.hidden) document.querySelector('#close-history').click(); });
      await (await page.$$('xpath/.//div[@id="review"]//button[text()="Re-apply"]'))[0].click();
      await reviewSays('1 change to BP_Door by the agent awaits');
      assert.equal(nodeCount(await doorText()), nodeCount(before) + 1);
      await (await page.$$('xpath/.//div[@id="review"]//button[text()="Accept"]'))[0].click();
      await waitFor(page, () => document.querySelector('#review').hidden, null, 'the closed review', hostWait);
      assert.equal(nodeCount(await doorText()), nodeCount(before) + 1, 'accept keeps the change');
    }],
    ['full flow: a message to a model without a key stays in the composer; the key is asked for and stored; then it goes', async () => {
      const claude = await page.$$eval('#model-picker option', (o) => o.map((x) => x.value).find((v) => /^claude-sonnet/.test(v)));
      await page.select('#model-picker', claude);
      await page.waitForSelector('#api-key-input', { timeout: hostWait });
      await typeAndEnter('Which model runs this?');
      await waitFor(page, () => /Not sent: No Anthropic API key/.test(document.querySelector('#send-status').textContent), null, 'the reason it was not sent', hostWait);
      assert.equal(await page.$eval('#input', (i) => i.value), 'Which model runs this?');
      await page.screenshot({ path: join(shots, '28-flow-message-kept.png') });
      await page.type('#api-key-input', 'sk-ant-flow-test');
      await page.click('#api-key-save');
      await waitFor(page, () => /API key saved/.test(document.querySelector('#notices').textContent), null, 'the saved key', hostWait);
      await page.screenshot({ path: join(shots, '16-flow-key-saved.png') });
      await page.select('#model-picker', 'gpt-5.4');
      await page.focus('#input');
      await page.keyboard.press('Enter');
      await waitFor(page, () => /Kept message answered\./.test(document.querySelector('#conversation').textContent), null, 'the kept message\'s answer', hostWait);
      assert.equal(await page.$eval('#input', (i) => i.value), '');
      assert.equal(await page.$eval('#send-status', (s) => s.hidden), true);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the run', hostWait);
    }],
    ['full flow: a new conversation, then the earlier one resumed from the history', async () => {
      await page.click('#open-history');
      await page.click('#new-session');
      assert.equal(await page.$$eval('#conversation .msg', (m) => m.length), 0);
      await page.waitForSelector('#session-list li', { timeout: hostWait });
      // Clicked inside the page: the list may be redrawn by a refresh between finding the row and clicking it.
      await page.$eval('#session-list li .title', (title) => title.click());
      await waitFor(page, () => /Which assets are there\?/.test(document.querySelector('#conversation').textContent), null, 'the resumed conversation', hostWait);
      assert.match(await page.$eval('#conversation', (c) => c.textContent), /You chose well/);
      await page.screenshot({ path: join(shots, '17-flow-history-resumed.png') });
    }],
    ['full flow: the host stops cleanly; a message sent to the stopped editor stays in the composer', async () => {
      host.kill('SIGINT');
      const code = await new Promise((r) => (host.exitCode !== null ? r(host.exitCode) : host.on('exit', r)));
      assert.equal(code, 0, output.slice(-2000));
      await typeAndEnter('Anyone there?');
      await waitFor(page, () => /Not sent: the editor could not be reached/.test(document.querySelector('#send-status').textContent), null, 'the reason it was not sent', hostWait);
      assert.equal(await page.$eval('#input', (i) => i.value), 'Anyone there?');
      await page.screenshot({ path: join(shots, '29-flow-editor-gone.png') });
      await page.close();
      await cleanUp();
    }],
  ];
}
