// What the page says about the user's own files: the real host (./orvane serve with --browser) started on a HOME
// whose settings file is cut and whose stored key does not open, in headless Chromium; then, against the fake
// bridge, the warnings of a conversation that could not be saved and of a setting that could not be saved.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { cpSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import { waitFor } from './BrowserHarness.mjs';

const hostWait = 60000;
const fakeBridge = readFileSync(join(fileURLToPath(new URL('.', import.meta.url)), 'FakeBridge.js'), 'utf8');
const freePort = () => new Promise((r) => { const s = createServer(); s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => r(p)); }); });
const copiesOf = (folder, name) => readdirSync(folder).filter((f) => f.startsWith(name + '.bad-'));

// The host on a copy of the sample project; resolves with the printed chat panel address (null when none came).
async function startHost({ editorHost, pluginStage, sampleProject }, prepareHome) {
  const work = mkdtempSync(join(tmpdir(), 'orvane-files-'));
  const project = join(work, 'DemoProject');
  cpSync(sampleProject, project, { recursive: true, filter: (src) => !/\/(Saved|Plugins)$/.test(src) });
  mkdirSync(join(project, 'Plugins'), { recursive: true });
  symlinkSync(pluginStage, join(project, 'Plugins', 'OrvaneAI'));
  const home = join(work, 'home');
  mkdirSync(join(home, '.orvane'), { recursive: true });
  prepareHome(join(home, '.orvane'));
  const env = Object.fromEntries(Object.entries(process.env).filter(([k]) => !/^(ORVANEAI_|OPENAI_|ANTHROPIC_|MINIMAX_)/.test(k) && k !== 'HOME'));
  // The account backend is a closed loopback port: nothing leaves the machine.
  Object.assign(env, { HOME: home, ORVANE_BACKEND_URL: 'http://127.0.0.1:' + await freePort(), ORVANE_TELEMETRY_DISABLE: '1', ORVANEAI_EVAL_MODEL: 'gpt-5.4' });
  const host = spawn(editorHost, ['--project', project, '--port', String(await freePort()), '--browser'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  host.stdout.on('data', (c) => { output += c; });
  host.stderr.on('data', (c) => { output += c; });
  const printed = await new Promise((resolveLine) => {
    const timer = setInterval(() => {
      const m = /Chat panel: (http\S*)\n/.exec(output);
      if (m || host.exitCode !== null) { clearInterval(timer); resolveLine(m ? m[1] : null); }
    }, 50);
    setTimeout(() => { clearInterval(timer); resolveLine(null); }, hostWait);
  });
  const stop = async () => {
    if (host.exitCode === null) { host.kill('SIGINT'); await new Promise((r) => host.on('exit', r)); }
    rmSync(work, { recursive: true, force: true });
  };
  return { printed, config: join(home, '.orvane'), output: () => output, stop };
}

export async function storedFileCases(browser, { pagePath, editorHost, pluginStage, sampleProject, shots }) {
  const cutSettings = '{"model": "claude-opus-4-8", "eula_accepted_ver';
  const host = await startHost({ editorHost, pluginStage, sampleProject }, (config) => {
    writeFileSync(join(config, 'settings.json'), cutSettings);
    writeFileSync(join(config, 'openai_key.enc'), 'ZRQ1' + 'Z'.repeat(48)); // a key file that does not open
  });
  let page;
  const openFake = async () => {
    if (page) await page.close();
    page = await browser.newPage();
    await page.setViewport({ width: 900, height: 700 });
    await page.evaluateOnNewDocument(fakeBridge);
    await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
    await page.evaluate("window.onInitialState('', true, true, 'GPT', 'adaptive', 'Adaptive', 0, 'medium', true, 'dev@example.com', true, 'https://example.invalid/eula', '2026-05-07', true, true, false)");
  };
  const gateAndKeyScreen = async () => {
    assert.ok(host.printed, 'the host printed no chat panel address:\n' + host.output().slice(-2000));
    page = await browser.newPage();
    await page.setViewport({ width: 900, height: 700 });
    await page.goto(host.printed, { waitUntil: 'load' });
    await waitFor(page, () => document.querySelector('#settings-file-problem'), null, 'the settings file named in the gate', hostWait);
    const settingsPath = join(host.config, 'settings.json');
    assert.equal(await page.$eval('#settings-file-problem', (p) => p.textContent),
      'Your settings file ' + settingsPath + ' is not valid JSON. Accepting sets it aside (it is kept beside itself) and starts from the default settings.');
    await waitFor(page, () => /could not be read/.test(document.querySelector('#notices').textContent), null, 'the key screen\'s reason', hostWait);
    const keyCopy = copiesOf(host.config, 'openai_key.enc');
    assert.equal(keyCopy.length, 1, readdirSync(host.config).join(' '));
    assert.match(await page.$eval('#notices', (n) => n.textContent), new RegExp('The stored API key could not be read: ' + join(host.config, 'openai_key.enc')
      + ' does not open for this user and provider .*\\. It was kept as ' + join(host.config, keyCopy[0]) + '\\. Enter the key again\\.'));
    await page.screenshot({ path: join(shots, '40-stored-files-gate-and-key.png') });

    await (await page.$$('xpath/.//div[@id="gate"]//button[text()="Set it aside and accept"]'))[0].click();
    await waitFor(page, () => /Sign in/.test(document.querySelector('#gate').textContent), null, 'the sign-in gate after the agreement', hostWait);
    const kept = copiesOf(host.config, 'settings.json');
    assert.equal(kept.length, 1);
    assert.equal(readFileSync(join(host.config, kept[0]), 'utf8'), cutSettings);
    await waitFor(page, (name) => document.querySelector('#notices').textContent.includes('it was kept as') && document.querySelector('#notices').textContent.includes(name),
      kept[0], 'the notice naming the kept copy', hostWait);
    assert.ok(JSON.parse(readFileSync(join(host.config, 'settings.json'), 'utf8')).eula_accepted_version, 'the agreement is in a settings file of its own');
    await page.screenshot({ path: join(shots, '41-stored-files-set-aside.png') });
  };
  return [
    ['stored files: the agreement gate names the settings file that cannot be read; accepting sets it aside', async () => {
      try { await gateAndKeyScreen(); } finally { if (page) await page.close(); page = null; await host.stop(); }
    }],
    ['stored files: a conversation that could not be saved ends with a warning the page shows', async () => {
      await openFake();
      await page.evaluate(() => {
        window.onAgentStarted();
        window.onAgentEvent('warning', { type: 'warning', code: 'session_write_failed', message: 'this conversation could not be saved: the session file /p/s.jsonl cannot be written (No space left on device)' });
        window.onAgentEvent('done', { type: 'done', status: 'completed' });
        window.onAgentStopped(false);
      });
      assert.match(await page.$eval('#notices', (n) => n.textContent), /Warning: this conversation could not be saved: the session file \/p\/s\.jsonl cannot be written \(No space left on device\)/);
      await page.screenshot({ path: join(shots, '42-stored-files-conversation-not-saved.png') });
    }],
    ['stored files: a setting that could not be saved says why, and the pickers show the kept value again', async () => {
      await openFake();
      await page.select('#effort-picker', 'max');
      await page.evaluate(() => window.onSettingsNotSaved('Your settings could not be saved to /h/.orvane/settings.json: No space left on device. The setting keeps its old value.'));
      assert.match(await page.$eval('#notices', (n) => n.textContent), /Your settings could not be saved to \/h\/\.orvane\/settings\.json: No space left on device\./);
      await waitFor(page, () => document.querySelector('#effort-picker').value === 'medium', null, 'the kept effort level');
      await page.close();
      page = null;
    }],
  ];
}
