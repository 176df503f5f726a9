// The real headless editor with --browser, as `./orvane serve` runs it, against a fake vendor backend and a fake
// model server (the Responses event stream) on 127.0.0.1; Chromium opens the printed chat panel address and a
// user signs in, sends a message, sees the tool call and the streamed answer.
import { readdirSync, readFileSync, writeFileSync, mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { waitFor } from './BrowserHarness.mjs';
import { startHost, textReply, functionCallReply, longConversation, signInThroughThePage } from './HostUnderTest.mjs';

// The real host answers through its game thread, next to the other tests of a busy CI machine: waits allow far
// more than any healthy run takes.
const hostWait = 60000;

export async function flowCases(browser, { editorHost, pluginStage, sampleProject, shots }) {
  // A slow reply is held until its case lets it go: the run is still waiting for it however slowly the machine runs.
  const held = [];
  const holdReply = (reply) => new Promise((r) => held.push(() => r(reply)));
  const releaseHeld = () => held.splice(0).forEach((release) => release());
  // The reply follows from the conversation so far (the agent may add turns of its own, such as a nudge); the
  // later steps go by the newest user message alone.
  const modelReply = (body) => {
    const newest = body.slice(body.lastIndexOf('"role":"user"'));
    if (newest.includes('Cancel me, then again')) return textReply(['Answered after the cancel.']);
    if (newest.includes('Only once please')) return textReply(['Answered once.']);
    if (newest.includes('And after that?')) return textReply(['After that, nothing.']);
    if (newest.includes('Stop me with one queued')) return holdReply(textReply(['Too late to stop.']));
    if (newest.includes('queued behind the stop')) return textReply(['Queued one ran after the stop.']);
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
  const flow = await startHost({ editorHost, pluginStage, sampleProject, modelReply });
  const { host, printed, modelRequests, project, toolPort, serverToken, backend } = flow;
  const output = () => flow.output();
  const cleanUp = async () => { releaseHeld(); await flow.stop(); };
  if (printed === 'no open panel shows a web page' && output().includes("Loaded module 'OrvaneAI'")) {
    // This build's chat panel has no browser yet: there is no page to drive.
    console.log('skip full flow: the chat panel of this build shows no web page');
    await cleanUp();
    return Object.assign([], { cleanUp: async () => {} });
  }
  let page;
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
  const visible = (selector) => page.$eval(selector, (n) => !n.hidden && n.getClientRects().length > 0);
  const conversationText = () => page.$eval('#conversation', (c) => c.textContent);
  // The runs a message had: model requests whose newest user message it is.
  const runsOf = (text) => modelRequests.filter((body) => body.slice(body.lastIndexOf('"role":"user"')).includes(text)).length;
  const sessionsDir = join(project, 'Saved', 'OrvaneAI', 'sessions');
  const cases = [
    ['full flow: ./orvane serve prints the chat panel address', async () => {
      assert.match(printed || '', /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}\/\d+\/$/, output());
    }],
    ['full flow: agreement, device sign-in against the backend, then the chat', async () => {
      page = await browser.newPage();
      await page.setViewport({ width: 900, height: 700 });
      await page.goto(printed, { waitUntil: 'load' });
      await signInThroughThePage(page, hostWait, () => page.screenshot({ path: join(shots, '14-flow-sign-in.png') }))
        .catch(async (e) => { throw new Error(e.message + ' / gate: ' + await page.$eval('#gate', (g) => g.textContent) + ' / backend: ' + backend.calls.join(' ')); });
      assert.ok(backend.calls.includes('/auth/plugin/start') && backend.calls.includes('/auth/plugin/poll'), backend.calls.join(' '));
    }],
    ['full flow: a message sent, cancelled while the account check waits, and sent again runs once', async () => {
      backend.holdSessionChecks(true);
      await typeAndEnter('Cancel me, then again');
      await waitFor(page, () => !document.querySelector('#cancel-send').hidden, null, 'Cancel for the waiting message', hostWait);
      assert.equal(await visible('#send-button'), false, 'Send is not offered for it again');
      await page.click('#cancel-send');
      await waitFor(page, () => /Cancelled/.test(document.querySelector('#send-status').textContent), null, 'the cancel', hostWait);
      assert.equal(await page.$eval('#input', (i) => i.value), 'Cancel me, then again');
      await page.focus('#input');
      await page.keyboard.press('Enter');
      await waitFor(page, () => !document.querySelector('#cancel-send').hidden, null, 'the message waiting again', hostWait);
      // Both checks answer now, the cancelled one first: only the message sent again runs.
      for (const until = Date.now() + hostWait; backend.heldSessionChecks() < 2 && Date.now() < until;) await new Promise((r) => setTimeout(r, 50));
      assert.equal(backend.heldSessionChecks(), 2, 'each send asked the backend');
      backend.holdSessionChecks(false);
      backend.answerSessionChecks(false);
      await waitFor(page, () => /Answered after the cancel\./.test(document.querySelector('#conversation').textContent), null, 'the answer', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send' && !document.querySelector('#send-button').hidden, null, 'the end of the run', hostWait);
      assert.equal(runsOf('Cancel me, then again'), 1);
      assert.equal(await page.$eval('#input', (i) => i.value), '');
      assert.equal(await page.$eval('#send-status', (s) => s.hidden), true, 'no word left of the cancel');
    }],
    ['full flow: with the account check slow, a message goes once at the check\'s time limit, and the late answer adds no run', async () => {
      backend.holdSessionChecks(true);
      await typeAndEnter('Only once please');
      await waitFor(page, () => !document.querySelector('#cancel-send').hidden, null, 'Cancel for the waiting message', hostWait);
      await page.keyboard.press('Enter'); // a second Enter sends nothing
      await page.screenshot({ path: join(shots, '34-flow-waiting-for-the-account-check.png') });
      await waitFor(page, () => /Answered once\./.test(document.querySelector('#conversation').textContent), null, 'the answer after the time limit', hostWait);
      assert.equal(backend.heldSessionChecks(), 1, 'the check was asked and has not answered');
      backend.holdSessionChecks(false);
      backend.answerSessionChecks(true);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the run', hostWait);
      // The next message's run follows the late answer on the editor's thread: by its end, a second run would show.
      await typeAndEnter('And after that?');
      await waitFor(page, () => /After that, nothing\./.test(document.querySelector('#conversation').textContent), null, 'the next answer', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the next run', hostWait);
      assert.equal(runsOf('Only once please'), 1);
      assert.equal(await page.$$eval('#conversation .msg.user', (m) => m.filter((x) => x.textContent === 'Only once please').length), 1);
    }],
    ['full flow: a message runs the agent; the tool call and the streamed answer appear; markup stays text', async () => {
      await page.focus('#input');
      await page.keyboard.type('Which assets are there?');
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.querySelector('.msg.user'), null, 'the user message', hostWait);
      await waitFor(page, () => [...document.querySelectorAll('.msg.assistant')].some((m) => /Markup stays text/.test(m.textContent)), null, 'the streamed answer', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the run', hostWait);
      assert.equal(await page.$$eval('.msg.user', (m) => m.at(-1).textContent), 'Which assets are there?');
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
      assert.equal(await page.$$eval('#conversation .msg', (m) => m.at(-1).textContent), 'Stopped', 'the stopped run says so at its end');
      const sessions = readdirSync(join(project, 'Saved', 'OrvaneAI', 'sessions')).filter((f) => f.endsWith('.jsonl'));
      assert.equal(sessions.length, 1, sessions.join(' '));
      const text = readFileSync(join(project, 'Saved', 'OrvaneAI', 'sessions', sessions[0]), 'utf8');
      assert.equal(JSON.parse(text.split('\n')[0]).type, 'session_start');
      let at = 0;
      for (const message of ['Cancel me, then again', 'Only once please', 'Which assets are there?', 'Paint it', 'Take your time', 'and steer to this', 'Hold on a while']) {
        const found = text.indexOf(message, at);
        assert.ok(found > at, message + ' is recorded after the messages before it');
        at = found;
      }
    }],
    ['full flow: Stop with a message queued: the run stops, the page says the queued one starts, and it runs', async () => {
      await typeAndEnter('Stop me with one queued');
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Queue', null, 'the running state', hostWait);
      await typeAndEnter('queued behind the stop');
      await page.waitForSelector('#queue:not([hidden]) .item', { timeout: hostWait });
      await page.click('#stop-button');
      await waitFor(page, () => /Queued one ran after the stop\./.test(document.querySelector('#conversation').textContent), null, 'the queued message\'s answer', hostWait);
      await waitFor(page, () => document.querySelector('#send-button').textContent === 'Send', null, 'the end of the runs', hostWait);
      releaseHeld();
      const notes = await page.$$eval('#conversation .msg.note', (m) => m.map((x) => x.textContent));
      assert.deepEqual(notes.slice(-2), ['Stopped', 'Your queued messages go on: the next one starts now.']);
      await page.screenshot({ path: join(shots, '35-flow-stopped-with-a-queued-message.png') });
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
    ['full flow: a 20,000-message conversation opens at its end; damaged lines cost only themselves; the editor holds it once', async () => {
      mkdirSync(sessionsDir, { recursive: true });
      const file = join(sessionsDir, 'long-conversation.jsonl');
      writeFileSync(file, longConversation(20000, 0.4)); // 20 MB: the benchmark opens one of 53 MB
      const bytes = statSync(file).size;
      if (!await page.$eval('#history', (h) => h.hidden)) await page.click('#close-history');
      await page.click('#open-history');
      await page.waitForSelector('#session-list li[data-id="long-conversation"]', { timeout: hostWait });
      flow.resetPeak();
      const before = flow.memory().resident;
      await page.$eval('#session-list li[data-id="long-conversation"] .title', (title) => title.click());
      await waitFor(page, () => /Last answer of the long conversation/.test(document.querySelector('#conversation').textContent), null, 'the end of the long conversation', hostWait);
      const peak = flow.memory().peak;
      assert.ok((peak - before) * 1024 < 4 * bytes, 'loading it took ' + Math.round((peak - before) / 1024) + ' MB beside a ' + Math.round(bytes / 1048576) + ' MB file');
      assert.ok(await page.$$eval('#conversation .msg.user', (m) => m.length) <= 40, 'one slice is drawn');
      assert.match(await page.$eval('#conversation .earlier button', (b) => b.textContent), /Show earlier messages/);
      assert.ok(await atEnd(), 'its end is in view');
      await page.$eval('#conversation .earlier button', (b) => b.click());
      await waitFor(page, () => document.querySelectorAll('#conversation .msg.user').length > 50, null, 'the slice before it', hostWait);
      // The last call of the stored conversation has no result stored; every other one shows its result.
      assert.deepEqual(await page.$$eval('#conversation details.tool summary', (s) => [...new Set(s.slice(0, -1).map((x) => x.textContent))]), ['⚙ read_blueprint — done'], 'each result is with its call');
      await page.screenshot({ path: join(shots, '36-flow-long-conversation.png') });
      await page.keyboard.press('Escape');
    }],
    // 100 calls: a browser on a loaded machine takes a while for each; the editor kept every call's arguments before.
    ['full flow: 100 bridge calls of 1 MiB leave the editor\'s memory where it was', async () => {
      const saveTabState = (count) => page.evaluate(async (n) => {
        const big = JSON.stringify({ draft: 'x'.repeat(1 << 20) });
        for (let i = 0; i < n; i++) await window.ue.orvaneai.savetabstate(big);
      }, count);
      await saveTabState(20);
      const before = flow.memory().resident;
      await saveTabState(100);
      const after = flow.memory().resident;
      assert.ok(after <= before * 1.1, 'from ' + Math.round(before / 1024) + ' MB to ' + Math.round(after / 1024) + ' MB');
      await page.evaluate(() => window.ue.orvaneai.savetabstate('{}'));
    }],
    ['full flow: the host stops cleanly; a message sent to the stopped editor stays in the composer', hostStops],
  ];
  // The host and its folders go once the cases are done (whichever ran).
  cases.cleanUp = cleanUp;
  return cases;
  // The host ends on a stop signal; the page, left open, finds the editor gone.
  async function hostStops() {
    host.kill('SIGINT');
    const code = await flow.exited();
    assert.equal(code, 0, output().slice(-2000));
    await typeAndEnter('Anyone there?');
    await waitFor(page, () => /Not sent: the editor could not be reached/.test(document.querySelector('#send-status').textContent), null, 'the reason it was not sent', hostWait);
    assert.equal(await page.$eval('#input', (i) => i.value), 'Anyone there?');
    assert.ok(await page.$eval('#server-dot', (d) => d.classList.contains('gone') && getComputedStyle(d).backgroundColor === 'rgb(102, 102, 102)'), 'the dot is grey: the editor is gone');
    await page.screenshot({ path: join(shots, '29-flow-editor-gone.png') });
    await page.close();
  }
}
