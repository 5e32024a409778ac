// The offline map drawn in Chromium: the time from opening the page to its first complete
// drawing, for 1,000 and 10,000 places of the real country files, against the same page with
// every circle as written and no script (the floor). Prints the medians and their ratio.
//   node bench/offline_map_drawn.mjs [build folder]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const build = resolve(process.argv[2] || 'build');
const fixture = join(build, 'tests/e2e/offline_map_fixture');
const runs = 7;
const target = 2;

// Milliseconds from the start of the navigation to the frame after the one that showed the
// page loaded: by then everything the page draws at first is on the screen.
async function drawn(browser, url) {
  const page = await browser.newPage({ viewport: { width: 800, height: 1000 } });
  await page.goto(url, { waitUntil: 'load' });
  const ms = await page.evaluate(() => new Promise((done) =>
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())))));
  await page.close();
  return ms;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const folder = mkdtempSync(join(tmpdir(), 'brivola-drawn-'));
let failed = false;
try {
  for (const places of [1000, 10000]) {
    const written = JSON.parse(execFileSync(fixture, [build + '/', folder, `places-${places}`],
      { encoding: 'utf8', maxBuffer: 64 << 20 }));
    const withScript = join(folder, `map-${places}.htm`);
    const floor = join(folder, `floor-${places}.htm`);
    const page = readFileSync(written.page, 'utf8');
    writeFileSync(withScript, page);
    writeFileSync(floor, page.replace(/<script>[\s\S]*<\/script>/, ''));
    const times = { map: [], floor: [] };
    // Alternating, so that a busy moment of the machine falls on both.
    for (let i = 0; i < runs; ++i) {
      times.floor.push(await drawn(browser, pathToFileURL(floor).href));
      times.map.push(await drawn(browser, pathToFileURL(withScript).href));
    }
    const ratio = median(times.map) / median(times.floor);
    failed ||= ratio > target;
    console.log(`offline map of ${places} places drawn: ${median(times.map).toFixed(1)} ms, ` +
      `all circles without script: ${median(times.floor).toFixed(1)} ms`);
    console.log(`RATIO offline map of ${places} places drawn / all circles without script `.padEnd(70) +
      `${ratio.toFixed(2)}  (target <= ${target})`);
  }
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
