// Every browser test on one headless Chromium: the chat page against a fake bridge, then the stand-in's
// real-browser mode, then the real host as ./orvane serve runs it.
// Usage: node BrowserTests.mjs <ui.html> <artifact folder> <BrowserModeHost> <EditorHost> <plugin stage> <sample project>
import { resolve } from 'node:path';
import { launchBrowser, runCases, artifactDir } from './BrowserHarness.mjs';
import { pageCases } from './PageTest.mjs';
import { hostCases } from './BrowserModeTest.mjs';
import { flowCases } from './HostFlowTest.mjs';
import { storedFileCases } from './StoredFilesTest.mjs';

const pagePath = resolve(process.argv[2]);
const shots = artifactDir(resolve(process.argv[3]));
const [hostProgram, editorHost, pluginStage, sampleProject] = process.argv.slice(4).map((path) => path && resolve(path));

const { browser, close } = await launchBrowser();
let failed = 0;
try {
  failed += await runCases(pageCases(browser, pagePath, shots));
  if (hostProgram) failed += await runCases(await hostCases(browser, hostProgram, pagePath, shots));
  else { console.log('FAIL real-browser mode: no BrowserModeHost given'); failed++; }
  if (editorHost) {
    const flow = await flowCases(browser, { editorHost, pluginStage, sampleProject, shots });
    try { failed += await runCases(flow); } finally { await flow.cleanUp(); }
  } else { console.log('FAIL full flow: no EditorHost given'); failed++; }
  if (editorHost) failed += await runCases(await storedFileCases(browser, { pagePath, editorHost, pluginStage, sampleProject, shots }));
} finally {
  await close();
}
process.exit(failed ? 1 : 0);
