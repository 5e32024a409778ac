// The map page in a real browser: Debian's Chromium driven by playwright-core. The page's request
// for the map API is answered with maps-stub.js; the real markerwithlabel.js is loaded from
// beside the page; every other request is blocked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const fixture = process.env.MAP_PAGE_FIXTURE;
const programFolder = process.env.MAP_SCRIPT_FOLDER;
const screenshot = process.env.MAP_PAGE_SCREENSHOT;
const stub = readFileSync(new URL('./maps-stub.js', import.meta.url), 'utf8');

// The table the fixture writes, in list order; rows without coordinates give no marker.
const rows = [
  { plz: '10115,10117', count: '3', share: '42,86', lat: 52.5323, lon: 13.3846 },
  { plz: "</script><script>window.ran('caption')</script>", count: '2', share: '28,57', lat: 48.1374, lon: 11.5755 },
  { plz: `<img src=x onerror="window.ran('img')">`, count: "<b onmouseover=window.ran('label')>1</b>", share: '14,29', lat: 50.9375, lon: 6.9603 },
  { plz: 'quote " and \' and \\ back\r\nnext', count: '1', share: '14,29', lat: 53.5511, lon: 10.0014 },
];
const information = (row) => `${row.plz} - ${row.count} x - ${row.share} %`;
// HTML reads a CR LF in text as one line break.
const asShown = (text) => text.replace(/\r\n/g, '\n');

test('the map page shows every row as text and runs nothing of it', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'brivola-map-'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const pagePath = execFileSync(fixture, [programFolder, folder], { encoding: 'utf8' }).trim();
    const page = await browser.newPage({ viewport: { width: 900, height: 700 } });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.addInitScript(() => {
      window.ranScripts = [];
      window.ran = (what) => window.ranScripts.push(what);
    });
    const requested = [];
    await page.route('**/*', (route) => {
      const url = route.request().url();
      requested.push(url);
      if (url.startsWith('https://maps.googleapis.com/maps/api/js?sensor=false&region=DE'))
        return route.fulfill({ contentType: 'text/javascript', body: stub });
      // The page and its script; not the drag cross that the script asks for without a scheme.
      if (url.startsWith('file:///')) return route.continue();
      return route.abort();
    });
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForFunction((n) => document.querySelectorAll('[data-pane="markerLayer"] > div').length === n,
      rows.length);

    const map = await page.evaluate(() => ({
      zoom: mapState.map.zoom,
      center: [mapState.map.center.lat(), mapState.map.center.lng()],
      markers: mapState.markers.map((m) => [m.getPosition().lat(), m.getPosition().lng()]),
      infoWindows: mapState.infoWindows.map((w) => w.content),
      labels: [...document.querySelectorAll('[data-pane="markerLayer"] > div')].map((d) => d.textContent),
    }));
    assert.equal(map.zoom, 9);
    assert.deepEqual(map.center, [rows[0].lat, rows[0].lon]);
    assert.deepEqual(map.markers, rows.map((r) => [r.lat, r.lon]));
    assert.deepEqual(map.labels, rows.map((r) => r.count));

    // A click on each label opens that row's own information window, showing its text.
    const targets = page.locator('[data-pane="overlayMouseTarget"] > div');
    for (let i = 0; i < rows.length; ++i) {
      await targets.nth(i).dispatchEvent('click');
      const shown = await page.evaluate(() => ({
        last: mapState.opened[mapState.opened.length - 1],
        text: mapState.infoWindows[mapState.opened[mapState.opened.length - 1]].element.textContent,
      }));
      assert.equal(shown.last, i);
      assert.equal(shown.text, asShown(information(rows[i])));
    }
    await page.hover('[data-pane="overlayMouseTarget"] > div >> nth=2');

    assert.deepEqual(errors, []);
    assert.deepEqual(await page.evaluate(() => window.ranScripts), []);
    assert.ok(requested.some((url) => url.endsWith('/markerwithlabel.js')));
    if (screenshot) await page.screenshot({ path: screenshot });
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
