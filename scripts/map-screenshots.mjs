// The offline map of 60 and of 2,000 places from the country files, in headless Chromium, for the
// README: node scripts/map-screenshots.mjs [build folder]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const build = resolve(process.argv[2] || 'build');
const fixture = join(build, 'tests/e2e/offline_map_fixture');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
try {
  for (const places of [60, 2000]) {
    const folder = mkdtempSync(join(tmpdir(), 'brivola-shot-'));
    const written = JSON.parse(execFileSync(fixture, [build + '/', folder, `places-${places}`], { encoding: 'utf8' }));
    const page = await browser.newPage({ viewport: { width: 800, height: 1000 } });
    await page.goto(pathToFileURL(written.page).href);
    await page.evaluate(() => window.brivolaMap.drawn());
    await page.screenshot({ path: `docs/offline-map-${places}.png` });
    await page.close();
    rmSync(folder, { recursive: true, force: true });
  }
} finally {
  await browser.close();
}
console.log('written: docs/offline-map-60.png docs/offline-map-2000.png');
