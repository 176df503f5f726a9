// The real headless editor with --browser, as `./orvane serve` runs it, on a copy of the sample project, against a
// fake vendor backend and a fake model server (the Responses event stream) on 127.0.0.1. Shared by the full-flow
// tests and the page benchmark.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { cpSync, mkdtempSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function listen(handler) {
  const server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => handler(req, res, Buffer.concat(chunks).toString('utf8')));
  });
  return new Promise((resolveServer) => server.listen(0, '127.0.0.1', () => resolveServer(server)));
}
export const baseOf = (server) => 'http://127.0.0.1:' + server.address().port;

// The Responses event stream of the OpenAI route.
const sse = (type, data) => 'event: ' + type + '\ndata: ' + JSON.stringify(Object.assign({ type }, data)) + '\n\n';
const completed = () => sse('response.completed', { response: { id: 'resp_1', object: 'response', status: 'completed', usage: { input_tokens: 100, output_tokens: 10, total_tokens: 110 } } });

export function functionCallReply(name, args, callId) {
  const item = { type: 'function_call', id: 'fc_1', call_id: callId, name, arguments: JSON.stringify(args) };
  return sse('response.output_item.added', { output_index: 0, item: Object.assign({}, item, { arguments: '' }) })
    + sse('response.function_call_arguments.delta', { item_id: 'fc_1', output_index: 0, delta: item.arguments })
    + sse('response.function_call_arguments.done', { item_id: 'fc_1', output_index: 0, arguments: item.arguments })
    + sse('response.output_item.done', { output_index: 0, item }) + completed();
}

export function textReply(pieces) {
  const text = pieces.join('');
  return sse('response.output_item.added', { output_index: 0, item: { id: 'msg_1', type: 'message', status: 'in_progress', role: 'assistant', content: [] } })
    + pieces.map((delta) => sse('response.output_text.delta', { item_id: 'msg_1', output_index: 0, content_index: 0, delta })).join('')
    + sse('response.output_text.done', { item_id: 'msg_1', output_index: 0, content_index: 0, text })
    + sse('response.output_item.done', { output_index: 0, item: { id: 'msg_1', type: 'message', status: 'completed', role: 'assistant', content: [{ type: 'output_text', text, annotations: [] }] } })
    + completed();
}

// The vendor backend: device sign-in is claimed at once; the session check (/auth/plugin/me) answers 503 (a
// transient failure, so a send goes ahead) unless a test holds it, and then waits until the test answers it.
async function fakeBackend() {
  const calls = [];
  const heldChecks = [];
  let holdChecks = false;
  const server = await listen((req, res) => {
    calls.push(req.url);
    const json = (status, value) => { res.writeHead(status, { 'Content-Type': 'application/json' }); res.end(JSON.stringify(value)); };
    if (req.url === '/auth/plugin/start') return json(200, { code: 'DEV-CODE', confirm_number: '4711', verification_url: 'http://127.0.0.1:9/verify', expires_in_seconds: 600, poll_interval_seconds: 1 });
    if (req.url === '/auth/plugin/poll') return json(200, { status: 'claimed', token: 'session-token', user: { id: 'u1', email: 'flow@example.com', display_name: 'Flow' } });
    if (req.url === '/auth/plugin/me' && holdChecks) return heldChecks.push((status, value) => json(status, value));
    return json(503, { error: 'not here' });
  });
  return {
    server, calls,
    holdSessionChecks(hold) { holdChecks = hold; },
    heldSessionChecks: () => heldChecks.length,
    // Answers every held check: valid (the account is fine) or 503.
    answerSessionChecks(valid) {
      for (const answer of heldChecks.splice(0)) {
        if (valid) answer(200, { user: { id: 'u1', email: 'flow@example.com', display_name: 'Flow' }, telemetry: { consented_at: '2026-01-01T00:00:00Z' } });
        else answer(503, { error: 'not here' });
      }
    },
  };
}

// Starts the host on a copy of the sample project. modelReply(body) answers each model request with the text of
// an event stream, or a Promise of it. Resolves once the host has printed the chat panel's address.
export async function startHost({ editorHost, pluginStage, sampleProject, modelReply }) {
  const backend = await fakeBackend();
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
  Object.assign(env, { HOME: join(work, 'home'), ORVANE_BACKEND_URL: baseOf(backend.server), ORVANE_TELEMETRY_DISABLE: '1',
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
  const exited = () => (host.exitCode !== null ? Promise.resolve(host.exitCode) : new Promise((r) => host.on('exit', r)));
  return {
    host, printed, output: () => output, backend, modelRequests, work, project, toolPort, exited,
    serverToken: () => readFileSync(join(work, 'home', '.orvane', 'server_token'), 'utf8').trim(),
    // What the host holds in memory now, and at its peak since the last resetPeak (kilobytes, from the kernel).
    memory() {
      const status = readFileSync('/proc/' + host.pid + '/status', 'utf8');
      const field = (name) => Number(new RegExp(name + ':\\s+(\\d+)').exec(status)[1]);
      return { resident: field('VmRSS'), peak: field('VmHWM') };
    },
    // Writing 5 to clear_refs sets the peak back to the size of the moment.
    resetPeak() { writeFileSync('/proc/' + host.pid + '/clear_refs', '5'); },
    async stop() {
      backend.answerSessionChecks(false);
      if (host.exitCode === null) { host.kill('SIGINT'); await exited(); }
      backend.server.close(); model.close();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// The agreement, then the device sign-in against the fake backend, as a new user goes through them; resolves once
// the chat shows. atConfirmNumber runs while the sign-in screen shows the number to confirm.
export async function signInThroughThePage(page, wait, atConfirmNumber = async () => {}) {
  const gateSays = (pattern, what) => page.waitForFunction((p) => new RegExp(p).test(document.querySelector('#gate').textContent), { timeout: wait }, pattern)
    .catch(() => { throw new Error('timed out waiting for ' + what); });
  await gateSays('agreement', 'the agreement gate');
  await (await page.$$('xpath/.//div[@id="gate"]//button[text()="Accept"]'))[0].click();
  await gateSays('Sign in', 'the sign-in gate');
  await (await page.$$('xpath/.//div[@id="gate"]//button[text()="Sign in"]'))[0].click();
  await gateSays('4711', 'the confirm number');
  await atConfirmNumber();
  // Once claimed, the re-sent initial state replaces the sign-in screen (by the consent notice, or the chat).
  await page.waitForFunction(() => {
    const gate = document.querySelector('#gate');
    const ack = [...gate.querySelectorAll('button')].find((b) => b.textContent === 'Acknowledge');
    if (ack) ack.click();
    return gate.hidden;
  }, { timeout: wait, polling: 200 }).catch(() => { throw new Error('the gate stayed'); });
}

// A stored conversation of Count messages (by default about 2.7 KB each, as a long session holds them; Scale
// shrinks them): user messages, answers with a tool call, tool results; with damaged lines among them (cut short,
// blocks that are not objects, results that are not a list, a line that is not an object).
export function longConversation(count, scale = 1) {
  const lines = [JSON.stringify({ type: 'session_start', session_id: 'long-conversation' })];
  const filler = (n, seed) => ('Row ' + seed + ' of the graph: "Health" <= 100 & more. ').repeat(Math.ceil(n / 50)).slice(0, n);
  for (let i = 0; i < count; i++) {
    if (i % 3 === 0) lines.push(JSON.stringify({ type: 'user_message', content: 'Message ' + i + ': ' + filler(200 * scale, i) }));
    else if (i % 3 === 1) lines.push(JSON.stringify({ type: 'assistant_message', content: [{ type: 'text', text: 'Answer ' + i + '. ' + filler(3000 * scale, i) }, { type: 'tool_use', id: 't' + i, name: 'read_blueprint', input: { blueprint: '/Game/BP_' + i } }] }));
    else lines.push(JSON.stringify({ type: 'tool_result_message', results: [{ type: 'tool_result', tool_use_id: 't' + (i - 1), content: filler(4600 * scale, i) }] }));
    if (i === count - 50) lines.push('{"type":"user_message","content":"cut short by a cra', '{"type":"assistant_message","content":[null,{"type":"text","text":"After a null block"}]}', '{"type":"tool_result_message","results":5}', '[1,2]');
  }
  lines.push(JSON.stringify({ type: 'assistant_message', content: [{ type: 'text', text: 'Last answer of the long conversation.' }] }));
  return lines.join('\n') + '\n';
}

