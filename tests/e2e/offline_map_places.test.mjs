// The offline map of 1, 50 and 5,000 places from the real country files, in Chromium: readable at
// the first view, every place's count reachable by zooming, the legend off the land, one A4 page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openMap } from './offline_map_helpers.mjs';

// The home countries' land on a grid of map points, and what of it lies under the drawn circles
// or the legend box.
function measure() {
  const svg = document.getElementById('map');
  const home = [...document.querySelectorAll('.home path')];
  const circles = [...document.querySelectorAll('#groups circle')].map((c) => [
    Number(c.getAttribute('cx')), Number(c.getAttribute('cy')), Number(c.getAttribute('r'))]);
  const legend = document.querySelector('#legend rect.frame').getBoundingClientRect();
  const inverse = svg.getScreenCTM().inverse();
  const p = svg.createSVGPoint();
  let land = 0, covered = 0, underLegend = 0;
  for (let x = 0; x <= 800; x += 7) {
    for (let y = 0; y <= 1000; y += 7) {
      p.x = x; p.y = y;
      if (!home.some((path) => path.isPointInFill(p) || path.isPointInStroke(p))) continue;
      ++land;
      if (circles.some(([cx, cy, r]) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r)) ++covered;
    }
  }
  // Every point of the legend box, in map units, against the outlines.
  for (let sx = legend.left; sx <= legend.right; sx += 3) {
    for (let sy = legend.top; sy <= legend.bottom; sy += 3) {
      p.x = sx; p.y = sy;
      const at = p.matrixTransform(inverse);
      if (home.some((path) => path.isPointInFill(at) || path.isPointInStroke(at))) ++underLegend;
    }
  }
  return { land, covered, underLegend };
}

// OFFLINE_MAP_PLACES chooses the sizes ("1,50"), so that each run stays within its time limit.
const sizes = (process.env.OFFLINE_MAP_PLACES || '1,50,5000').split(',').map(Number);
for (const places of sizes) {
  test(`${places} real places: readable at the first view, every count reachable, legend off the land`, async () => {
    const browser = await launch();
    const map = await openMap(browser, `places-${places}`);
    try {
      const { page } = map;
      await page.evaluate(() => window.brivolaMap.drawn());
      const seen = await page.evaluate(measure);
      assert.ok(seen.land > 4000, `land ${seen.land}`);
      assert.ok(seen.covered <= seen.land / 4, `covered ${seen.covered} of ${seen.land}`);
      assert.equal(seen.underLegend, 0);
      assert.equal(await page.evaluate(() => document.getElementById('title').textContent), 'Brivola – 17.12.2026');

      // Zoomed in on each place, its own circle is there with its count; hovering it gives
      // its code with the place's name.
      const missing = await page.evaluate((expected) => {
        // A code of Austria may be one of Switzerland too: a place is its text at its point.
        const rows = [...document.querySelectorAll('circle.row')].map((c) => [
          c.getAttribute('data-info'), Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))]);
        const lost = [];
        for (const place of expected) {
          window.brivolaMap.zoomTo(place.x, place.y, 60);
          const index = rows.findIndex(([info, x, y]) =>
            info === place.info && Math.abs(x - place.x) <= 0.06 && Math.abs(y - place.y) <= 0.06);
          const own = document.querySelector(`#groups circle.place[data-place="${index}"]`);
          if (!own || Number(own.getAttribute('data-count')) !== place.count) lost.push(place.info);
        }
        return lost;
      }, map.circles);
      assert.deepEqual(missing, []);
      const first = map.circles[0];
      const centre = await page.evaluate(({ x, y }) => {
        window.brivolaMap.zoomTo(x, y, 60);
        const own = [...document.querySelectorAll('#groups circle.place')].find((c) =>
          Math.abs(c.getAttribute('cx') - x) < 0.06 && Math.abs(c.getAttribute('cy') - y) < 0.06).getBoundingClientRect();
        return [own.x + own.width / 2, own.y + own.height / 2];
      }, first);
      await page.mouse.move(centre[0], centre[1]);
      const text = await page.textContent('#info');
      assert.ok(text.startsWith(first.info), text);
      assert.match(text.split('\n')[1] || '', new RegExp(`^${first.code} \\S`));

      // Back at the first view, hovering the largest circle names what it holds.
      await page.evaluate(() => window.brivolaMap.zoomTo(400, 500, 1));
      const largest = await page.evaluate(() => {
        const c = document.querySelector('#groups circle');
        const box = c.getBoundingClientRect();
        return { group: c.getAttribute('class') === 'group', count: c.getAttribute('data-count'), at: [box.x + box.width / 2, box.y + box.height / 2] };
      });
      await page.mouse.move(largest.at[0], largest.at[1]);
      const held = await page.textContent('#info');
      if (largest.group) assert.match(held, new RegExp(`^[0-9]+ Orte, ${largest.count} Einträge\\n[0-9]+ \\S.*: [0-9]+`));
      else assert.ok(held.includes(` - ${largest.count} x - `), held);

      // A tap on the legend folds it away, another brings it back; folded, it is printed whole.
      const legendAt = await page.evaluate(() => {
        const box = document.querySelector('#legend rect.frame').getBoundingClientRect();
        return [box.x + box.width / 2, box.y + 15];
      });
      const folded = () => page.evaluate(() => document.getElementById('legend').classList.contains('folded'));
      await page.mouse.click(legendAt[0], legendAt[1]);
      assert.equal(await folded(), true);
      await page.mouse.click(legendAt[0], legendAt[1]);
      assert.equal(await folded(), false);
      await page.mouse.click(legendAt[0], legendAt[1]);
      await page.emulateMedia({ media: 'print' });
      const printed = await page.evaluate(() => {
        const title = document.getElementById('title').getBoundingClientRect();
        const legend = document.querySelector('#legend rect.frame').getBoundingClientRect();
        return { title: title.width > 50 && title.height > 10, legend: legend.height > 100 };
      });
      assert.deepEqual(printed, { title: true, legend: true });
      const pdf = await page.pdf({ format: 'A4', printBackground: true });
      assert.equal((pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length, 1);
      assert.deepEqual(map.errors, []);
      assert.deepEqual(map.requests, []);
    } finally {
      await browser.close();
      map.cleanup();
    }
  });
}
