// One headless Chromium (the system's package) for a whole test file, plus small helpers shared by the files.
import puppeteer from 'puppeteer-core';
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function findChromium() {
  return process.env.ORVANE_CHROMIUM || '/usr/bin/chromium';
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'orvane-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    timeout: 120000,
    protocolTimeout: 300000,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  const close = async () => { await browser.close().catch(() => {}); rmSync(profile, { recursive: true, force: true }); };
  return { browser, close };
}

// Runs named cases in order; a failed case is reported and the rest still run. ORVANE_BROWSER_ONLY=<regex> runs
// only the cases whose names match (cases that build on the one before need it too).
export async function runCases(cases) {
  let failed = 0;
  const only = process.env.ORVANE_BROWSER_ONLY ? new RegExp(process.env.ORVANE_BROWSER_ONLY) : null;
  for (const [name, fn] of cases) {
    if (only && !only.test(name)) continue;
    const started = Date.now();
    try { await fn(); console.log(`ok   ${name} (${Date.now() - started} ms)`); }
    catch (e) { failed++; console.log(`FAIL ${name}: ${e && e.stack || e}`); }
  }
  return failed;
}

export function artifactDir(base) { mkdirSync(base, { recursive: true }); return base; }

// Waits allow far more than any healthy run takes, on a loaded machine too.
export async function waitFor(page, fn, arg, what, timeout = 60000) {
  try { return await page.waitForFunction(fn, { timeout }, arg); }
  catch (e) { throw new Error('timed out waiting for ' + (what || fn.toString())); }
}
