// Shared by the browser tests of the offline map: the fixture writes a map, Chromium opens it
// and records every request (each one fails the page's load) and every page error.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const fixture = process.env.OFFLINE_MAP_FIXTURE;
const programFolder = process.env.OFFLINE_MAP_PROGRAM_FOLDER;
export const outputFolder = process.env.OFFLINE_MAP_OUTPUT;

export async function openMap(browser, table, viewport = { width: 900, height: 1000 }, standort = null, title = null) {
  const folder = mkdtempSync(join(tmpdir(), 'brivola-offline-'));
  const args = [programFolder, folder, table].concat(standort || title ? [standort || ''] : [], title ? [title] : []);
  const written = JSON.parse(execFileSync(fixture, args, { encoding: 'utf8', maxBuffer: 64 << 20, timeout: 60000 }));
  const page = await browser.newPage({ viewport });
  const errors = [];
  const requests = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(() => {
    window.ranScripts = [];
    window.ran = (what) => window.ranScripts.push(what);
  });
  const own = pathToFileURL(written.page).href;
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url === own) return route.continue();
    requests.push(url);
    return route.abort();
  });
  await page.goto(own);
  return { page, errors, requests, circles: written.circles, cleanup: () => rmSync(folder, { recursive: true, force: true }) };
}

export const launch = () => chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

