// Every browser test on one headless Chromium: the chat page against a fake bridge, then the stand-in's
// real-browser mode. Usage: node BrowserTests.mjs <ui.html> <artifact folder> [<BrowserModeHost>]
import { resolve } from 'node:path';
import { launchBrowser, runCases, artifactDir } from './BrowserHarness.mjs';
import { pageCases } from './PageTest.mjs';
import { hostCases } from './BrowserModeTest.mjs';

const pagePath = resolve(process.argv[2]);
const shots = artifactDir(resolve(process.argv[3]));
const hostProgram = process.argv[4];

const { browser, close } = await launchBrowser();
let failed = 0;
try {
  failed += await runCases(pageCases(browser, pagePath, shots));
  if (hostProgram) failed += await runCases(await hostCases(browser, hostProgram, pagePath, shots));
  else { console.log('FAIL real-browser mode: no BrowserModeHost given'); failed++; }
} finally {
  await close();
}
process.exit(failed ? 1 : 0);
