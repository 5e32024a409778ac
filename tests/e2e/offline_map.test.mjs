// The offline map in a real browser: Debian's Chromium driven by playwright-core. The page must
// load nothing but itself: every other request fails the test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openMap, outputFolder } from './offline_map_helpers.mjs';

test('every row is a circle where its place projects, shown as text on hover, running nothing', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'hostile');
  try {
    const { page } = map;
    const drawn = await page.evaluate(() => {
      const svg = document.getElementById('map');
      const ctm = svg.getScreenCTM();
      // The page's places as written, shown for a moment as the page without its script would.
      const rows = document.getElementById('rows');
      rows.style.display = '';
      const found = [...document.querySelectorAll('circle.row')].map((c) => {
        const box = c.getBoundingClientRect();
        const p = svg.createSVGPoint();
        p.x = Number(c.getAttribute('cx'));
        p.y = Number(c.getAttribute('cy'));
        const screen = p.matrixTransform(ctm);
        return {
          info: c.getAttribute('data-info'), cx: p.x, cy: p.y, r: Number(c.getAttribute('r')),
          centre: [box.x + box.width / 2, box.y + box.height / 2], expected: [screen.x, screen.y],
        };
      });
      rows.style.display = 'none';
      return found;
    });
    // Rows without a decimal place or a whole count give none; the others each give one.
    const withCount = map.circles.filter((c) => !c.info.includes('<b '));
    assert.equal(drawn.length, withCount.length);
    for (const circle of withCount) {
      const found = drawn.find((d) => d.info === circle.info);
      assert.ok(found, `no circle for ${circle.info}`);
      assert.ok(Math.abs(found.cx - circle.x) <= 0.06 && Math.abs(found.cy - circle.y) <= 0.06, circle.info);
      assert.ok(Math.abs(found.centre[0] - found.expected[0]) <= 1.5, circle.info);
      assert.ok(Math.abs(found.centre[1] - found.expected[1]) <= 1.5, circle.info);
    }
    // Largest first: radii never grow down the list.
    for (let i = 1; i < drawn.length; ++i) assert.ok(drawn[i].r <= drawn[i - 1].r);

    // Zoomed in on each place, hovering shows the row's text in the info box.
    for (const circle of drawn) {
      const centre = await page.evaluate(({ x, y }) => {
        window.brivolaMap.zoomTo(x, y, 60);
        const own = [...document.querySelectorAll('#groups circle.place')]
          .find((c) => Math.abs(Number(c.getAttribute('cx')) - x) < 0.01 && Math.abs(Number(c.getAttribute('cy')) - y) < 0.01);
        const box = own.getBoundingClientRect();
        return [box.x + box.width / 2, box.y + box.height / 2];
      }, { x: circle.cx, y: circle.cy });
      await page.mouse.move(centre[0], centre[1]);
      const text = await page.textContent('#info');
      // The row's text, then the names of its codes where the country files know them.
      assert.ok(text === circle.info || text.startsWith(`${circle.info}\n`), text);
    }
    await page.mouse.move(5, 995);
    await page.mouse.down();
    await page.mouse.up();
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('info')).display), 'none');

    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
    assert.deepEqual(await page.evaluate(() => window.ranScripts), []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

test('the map zooms with the wheel, pans by dragging, and prints on one A4 page', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'tally');
  try {
    const { page } = map;
    if (outputFolder) await page.screenshot({ path: join(outputFolder, 'offline-map.png') });
    const transform = () => page.evaluate(() => document.getElementById('view').getAttribute('transform'));
    const scale = (t) => Number(/scale\(([^)]+)\)/.exec(t)[1]);
    const translate = (t) => /translate\(([^ ]+) ([^)]+)\)/.exec(t).slice(1).map(Number);

    // Zoomed in around the pointer: the point under it stays under it.
    const berlin = map.circles[0];
    const before = await page.evaluate(({ x, y }) => {
      const p = document.getElementById('map').createSVGPoint();
      p.x = x; p.y = y;
      const s = p.matrixTransform(document.getElementById('map').getScreenCTM());
      return [s.x, s.y];
    }, berlin);
    await page.mouse.move(before[0], before[1]);
    await page.mouse.wheel(0, -400);
    const zoomed = await transform();
    assert.ok(scale(zoomed) > 1.5, zoomed);
    await page.evaluate(() => window.brivolaMap.drawn());
    const after = await page.evaluate(({ x, y }) => {
      const c = [...document.querySelectorAll('#groups circle')].sort((a, b) =>
        Math.hypot(a.getAttribute('cx') - x, a.getAttribute('cy') - y) - Math.hypot(b.getAttribute('cx') - x, b.getAttribute('cy') - y))[0];
      const b = c.getBoundingClientRect();
      return [b.x + b.width / 2, b.y + b.height / 2];
    }, berlin);
    assert.ok(Math.abs(after[0] - before[0]) < 2 && Math.abs(after[1] - before[1]) < 2);

    // A drag moves the map by as much as the pointer.
    const [x0, y0] = translate(zoomed);
    await page.mouse.move(400, 500);
    await page.mouse.down();
    await page.mouse.move(460, 540, { steps: 4 });
    await page.mouse.up();
    const [x1, y1] = translate(await transform());
    assert.ok(x1 > x0 + 20 && y1 > y0 + 10, `${x0},${y0} -> ${x1},${y1}`);

    const pdf = await page.pdf({ format: 'A4', printBackground: true });
    if (outputFolder) writeFileSync(join(outputFolder, 'offline-map.pdf'), pdf);
    const pages = pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || [];
    assert.equal(pages.length, 1);
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

test('a table of 10,000 rows gives 10,000 circles and pans without errors', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'large');
  try {
    const { page } = map;
    assert.equal(await page.evaluate(() => document.querySelectorAll('circle.row').length), 10000);
    // At the first view nearby places are grouped: far fewer circles are drawn.
    const shown = await page.evaluate(() => document.querySelectorAll('#groups circle').length);
    assert.ok(shown > 0 && shown < 1000, String(shown));
    await page.mouse.move(450, 500);
    await page.mouse.wheel(0, -300);
    await page.mouse.down();
    await page.mouse.move(300, 300, { steps: 10 });
    await page.mouse.up();
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

