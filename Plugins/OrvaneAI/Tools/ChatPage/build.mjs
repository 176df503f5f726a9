// Builds ../../Config/ui.html: page.html with page.css, the Markdown renderer (marked), the sanitiser
// (DOMPurify) and page.js inlined, and a Content-Security-Policy that admits only that one script by its hash.
// Usage: npm ci && node build.mjs   (node_modules stays out of the repository; the built page is committed)
import { readFileSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const read = (...parts) => readFileSync(join(here, ...parts), 'utf8');
const output = process.argv[2] || join(here, '..', '..', 'Config', 'ui.html');

// "</script" inside a library would end the inline element early; "<\/" means the same to JavaScript.
const inlineSafe = (js) => js.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');

const script = [
  read('node_modules', 'marked', 'lib', 'marked.umd.js'),
  read('node_modules', 'dompurify', 'dist', 'purify.min.js'),
  read('page.js'),
].map(inlineSafe).join('\n;\n').replace(/\n\/\/# sourceMappingURL=\S+/g, '');
const hash = "'sha256-" + createHash('sha256').update(script, 'utf8').digest('base64') + "'";

// Replacement functions: the inlined text may hold "$" sequences that a replacement string would interpret.
const page = read('page.html')
  .replace('%SCRIPT_HASH%', () => hash)
  .replace('%STYLE%', () => read('page.css'))
  .replace('%SCRIPT%', () => script);
writeFileSync(output, page);
console.log(`wrote ${output} (${page.length} chars, script ${hash})`);
