// The offline map's regions, names, rings, legend and hover info in Chromium. The page must load
// nothing but itself: every other request fails the test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openMap } from './offline_map_helpers.mjs';

// Screen boxes that share more than a hair.
function overlapping(boxes) {
  const found = [];
  for (let i = 0; i < boxes.length; ++i) {
    for (let j = i + 1; j < boxes.length; ++j) {
      const a = boxes[i], b = boxes[j];
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
        found.push(`${a.text} / ${b.text}`);
    }
  }
  return found;
}

test('regions are shaded by the entries in them, with a choice of circles, regions or both', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'tally');
  try {
    const { page } = map;
    const counts = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#regions path')]
      .map((p) => [p.getAttribute('data-region'), Number(p.getAttribute('data-count'))])));
    assert.equal(Object.keys(counts).length, 16 + 9 + 26);
    // The morning's tally, place by place; Berlin is a hole in Brandenburg.
    const expected = { 'DE.BE': 14, 'DE.HH': 8, 'DE.BY': 8, 'DE.NW': 6, 'AT.WI': 5, 'DE.HE': 4, 'CH.ZH': 4,
      'DE.SN': 4, 'DE.BW': 3, 'DE.HB': 1, 'AT.SZ': 1, 'CH.BE': 1, 'DE.SH': 1 };
    for (const [code, count] of Object.entries(counts)) assert.equal(count, expected[code] || 0, code);
    const fill = (code) => page.evaluate((c) => getComputedStyle(document.querySelector(`#regions path[data-region="${c}"]`)).fill, code);
    const shown = (selector) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).display !== 'none', selector);
    assert.notEqual(await fill('DE.BE'), 'none');
    assert.equal(await fill('DE.BB'), 'none');
    assert.notEqual(await fill('DE.BE'), await fill('DE.SH')); // most and least differ
    assert.equal(await shown('#groups'), true);
    // The choice, as the user makes it.
    const choose = async (label) => {
      const box = await page.evaluate((l) => {
        const b = [...document.querySelectorAll('#modes label')].find((e) => e.textContent === l).getBoundingClientRect();
        return [b.x + b.width / 2, b.y + b.height / 2];
      }, label);
      await page.mouse.click(box[0], box[1]);
    };
    await choose('Punkte');
    assert.equal(await fill('DE.BE'), 'none');
    assert.equal(await shown('#groups'), true);
    await choose('Regionen');
    assert.notEqual(await fill('DE.BE'), 'none');
    assert.equal(await shown('#groups'), false);
    // Hovering a region tells its name and entries, beside the pointer.
    const berlin = await page.evaluate(() => {
      const b = document.querySelector('#regions path[data-region="DE.BE"]').getBoundingClientRect();
      return [b.x + b.width / 2, b.y + b.height / 2];
    });
    await page.mouse.move(berlin[0], berlin[1]);
    assert.equal(await page.textContent('#info'), 'Berlin: 14 Einträge');
    await choose('Beides');
    assert.equal(await shown('#groups'), true);
    assert.notEqual(await fill('DE.BE'), 'none');
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

test('the largest places are named beside their circles, no two names overlapping at any zoom', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'places-50');
  try {
    const { page } = map;
    await page.evaluate(() => window.brivolaMap.drawn());
    for (const scale of [1, 1.5, 2, 3, 4, 8, 16, 32, 60]) {
      const labels = await page.evaluate((s) => {
        window.brivolaMap.zoomTo(400, 500, s);
        return [...document.querySelectorAll('#labels text')].map((t) => {
          const b = t.getBoundingClientRect();
          return { text: t.textContent, left: b.left, right: b.right, top: b.top, bottom: b.bottom };
        });
      }, scale);
      if (scale === 1) assert.ok(labels.length >= 5, `${labels.length} names at the first view`);
      assert.deepEqual(overlapping(labels), [], `at scale ${scale}`);
      // Names, not codes.
      for (const label of labels) assert.match(label.text, /^[^0-9, ]/, label.text);
    }
    // Each name stands beside the circle it names: the circle's place is the nearest one.
    const apart = await page.evaluate(() => {
      window.brivolaMap.zoomTo(400, 500, 1);
      const circles = [...document.querySelectorAll('#groups circle')].map((c) => c.getBoundingClientRect());
      return [...document.querySelectorAll('#labels text')].map((t) => {
        const b = t.getBoundingClientRect();
        // The gap between the name's box and the nearest circle's box.
        return Math.min(...circles.map((c) => Math.max(0, c.left - b.right, b.left - c.right) + Math.max(0, c.top - b.bottom, b.top - c.bottom)));
      });
    });
    for (const gap of apart) assert.ok(gap <= 6, `a name ${gap} px from any circle`);
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

test('names go to the largest towns first, a town of many codes named once', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'towns');
  try {
    const { page } = map;
    await page.evaluate(() => window.brivolaMap.drawn());
    const labelsAt = (x, y, s) => page.evaluate(({ x, y, s }) => {
      window.brivolaMap.zoomTo(x, y, s);
      return [...document.querySelectorAll('#labels text')]
        .map((t) => ({ text: t.textContent, size: Number(t.getAttribute('data-count')) }));
    }, { x, y, s });
    const karlsruhe = map.circles.find((c) => c.code === '76131');
    for (const [x, y, scale] of [[400, 500, 1], [karlsruhe.x, karlsruhe.y, 8], [karlsruhe.x, karlsruhe.y, 60]]) {
      const labels = await labelsAt(x, y, scale);
      const texts = labels.map((l) => l.text).join(', ');
      // Placed in order of size: no name before a larger place's.
      for (let i = 1; i < labels.length; ++i)
        assert.ok(labels[i].size <= labels[i - 1].size, `at scale ${scale}: ${JSON.stringify(labels)}`);
      assert.ok(labels.filter((l) => l.text === 'Karlsruhe').length <= 1, `at scale ${scale}: ${texts}`);
      if (scale === 1) {
        // The group around Karlsruhe is named after its 210 entries, not Pforzheim's 40 in one code.
        assert.ok(labels.some((l) => l.text === 'Karlsruhe u. a.'), texts);
        assert.ok(!labels.some((l) => l.text.startsWith('Pforzheim')), texts);
        for (const town of ['Berlin', 'München', 'Hamburg']) assert.ok(labels.some((l) => l.text === town), texts);
      } else if (scale === 8) {
        // Closer, the towns around it stand apart, each named.
        for (const town of ['Karlsruhe', 'Pforzheim', 'Stutensee', 'Bruchsal'])
          assert.ok(labels.some((l) => l.text === town), `at scale ${scale}: ${texts}`);
      } else {
        // Its codes apart, Karlsruhe is named once for all of them.
        assert.equal(labels.find((l) => l.text === 'Karlsruhe')?.size, 210, texts);
      }
    }
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

test('the legend counts entries honestly and the info stands beside its circle', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'hostile');
  try {
    const { page } = map;
    // 30 + 20 + 5 + 12 + 3 + 1 on the map; "nowhere" has no coordinates; "<b …>1</b>" is no count.
    assert.equal(await page.textContent('#onmap'), '71 von 72 Einträgen auf der Karte – 1 ohne Koordinaten');
    for (const [x, y] of [[0, 0], [0.5, 0.5]]) {
      const circle = await page.evaluate(({ x, y }) => {
        window.brivolaMap.zoomTo(400 + x * 100, 500 + y * 100, 1);
        const c = document.querySelector('#groups circle');
        const b = c.getBoundingClientRect();
        return { left: b.left, right: b.right, top: b.top, bottom: b.bottom };
      }, { x, y });
      await page.mouse.move((circle.left + circle.right) / 2, (circle.top + circle.bottom) / 2);
      const info = await page.evaluate(() => {
        const b = document.getElementById('info').getBoundingClientRect();
        return { left: b.left, right: b.right, top: b.top, bottom: b.bottom };
      });
      const beside = Math.abs(info.left - circle.right - 8) <= 1 || Math.abs(circle.left - info.right - 8) <= 1;
      assert.ok(beside, JSON.stringify({ info, circle }));
      const middle = (circle.top + circle.bottom) / 2;
      assert.ok(info.top <= middle && info.bottom >= middle, JSON.stringify({ info, circle }));
    }
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

test('rings at the distance bands stand around the Standort', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'tally', { width: 900, height: 1000 }, '51.3127,9.4797,34117 Kassel');
  try {
    const { page } = map;
    const rings = await page.evaluate(() => [...document.querySelectorAll('#standort path.band')].map((p) => {
      const b = p.getBoundingClientRect();
      return { km: Number(p.getAttribute('data-km')), width: b.width, height: b.height, x: b.x + b.width / 2, y: b.y + b.height / 2 };
    }));
    assert.deepEqual(rings.map((r) => r.km), [10, 25, 50, 100, 250]);
    // Round, about one centre, their sizes as their distances.
    for (const ring of rings) {
      assert.ok(Math.abs(ring.width / ring.height - 1) < 0.03, JSON.stringify(ring));
      assert.ok(Math.abs(ring.x - rings[0].x) < 2 && Math.abs(ring.y - rings[0].y) < 4, JSON.stringify(ring));
      assert.ok(Math.abs(ring.width / rings[3].width - ring.km / 100) < 0.02 * ring.km / 100 + 0.01, JSON.stringify(ring));
    }
    const texts = await page.evaluate(() => [...document.querySelectorAll('#standort text')].map((t) => t.textContent));
    assert.deepEqual(texts, ['10 km', '25 km', '50 km', '100 km', '250 km']);
    // The distances shown never overlap; zoomed in, each ring shows its own.
    for (const scale of [1, 4, 16]) {
      const shown = await page.evaluate((s) => {
        const at = document.querySelector('#standort circle');
        window.brivolaMap.zoomTo(Number(at.getAttribute('cx')), Number(at.getAttribute('cy')), s);
        return [...document.querySelectorAll('#standort text')].filter((t) => getComputedStyle(t).display !== 'none').map((t) => {
          const b = t.getBoundingClientRect();
          return { text: t.textContent, left: b.left, right: b.right, top: b.top, bottom: b.bottom };
        });
      }, scale);
      assert.ok(shown.length >= 2, `${shown.length} distances at scale ${scale}`);
      assert.deepEqual(overlapping(shown), [], `at scale ${scale}`);
      if (scale === 16) assert.ok(shown.some((t) => t.text === '10 km'), 'no 10 km zoomed in');
    }
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});

// Where the title's lines and the legend's frame stand on the screen.
const titleAndLegend = () => {
  const box = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, right: b.right, top: b.top, bottom: b.bottom, text: e.id || e.getAttribute('class') }; };
  const title = document.getElementById('title');
  return {
    text: title.textContent,
    lines: [...title.querySelectorAll('tspan')].map(box),
    title: box(title),
    legend: box(document.querySelector('#legend rect.frame')),
  };
};

test('the title stays whole beside the legend, on the screen and in print', async () => {
  const browser = await launch();
  const long = 'Besucherherkunft Museum für Naturkunde Karlsruhe, Sonderausstellung Winter';
  for (const [name, title] of [['default', null], ['long', long], ['one long word', 'Besucherherkunftsauswertungszusammenstellungsübersicht']]) {
    const map = await openMap(browser, 'tally', { width: 900, height: 1000 }, null, title);
    try {
      const { page } = map;
      for (const media of ['screen', 'print']) {
        await page.emulateMedia({ media });
        const seen = await page.evaluate(titleAndLegend);
        assert.equal(seen.text, `${title || 'Brivola'} – 17.12.2026`, `${name} ${media}`);
        assert.deepEqual(overlapping([seen.title, seen.legend]), [], `${name} ${media}`);
        for (const line of seen.lines) assert.ok(line.left >= 0 && line.right < seen.legend.left, `${name} ${media}: ${JSON.stringify(line)}`);
      }
      if (title === long) assert.ok((await page.evaluate(titleAndLegend)).lines.length >= 2);
      assert.deepEqual(map.errors, []);
    } finally {
      await map.page.close();
      map.cleanup();
    }
  }
  await browser.close();
});

test('the legend explains the view: circle sizes, the regions\' shades or both', async () => {
  const browser = await launch();
  const map = await openMap(browser, 'tally');
  try {
    const { page } = map;
    const legendNow = () => page.evaluate(() => {
      const shown = (e) => e && getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0;
      const frame = document.querySelector('#legend rect.frame').getBoundingClientRect();
      const blocks = [...document.querySelectorAll('#legend g.body > g')].filter(shown).map((g) => {
        const b = g.getBoundingClientRect();
        return { name: g.getAttribute('class'), top: b.top, bottom: b.bottom, left: b.left, right: b.right };
      });
      const rows = [...document.querySelectorAll('#legend g.shading rect')].map((r) => ({
        fill: r.getAttribute('fill'), text: r.nextElementSibling.textContent }));
      const regions = [...document.querySelectorAll('#regions path.shaded')].map((p) => ({
        fill: p.style.fill, count: Number(p.getAttribute('data-count')) }));
      return { heading: document.querySelector('#legend text.heading').textContent, frame: { top: frame.top, bottom: frame.bottom, left: frame.left, right: frame.right }, blocks, rows, regions };
    });
    const check = (seen, names, heading) => {
      assert.deepEqual(seen.blocks.map((b) => b.name), names);
      assert.equal(seen.heading, heading);
      for (let i = 0; i < seen.blocks.length; ++i) {
        const b = seen.blocks[i];
        assert.ok(b.top >= seen.frame.top + 20 && b.bottom <= seen.frame.bottom && b.left >= seen.frame.left && b.right <= seen.frame.right, JSON.stringify({ b, frame: seen.frame }));
        if (i > 0) assert.ok(b.top >= seen.blocks[i - 1].bottom, `${b.name} under ${seen.blocks[i - 1].name}`);
      }
    };
    // Beside the circles, the shades in a row with the range they span.
    check(await legendNow(), ['sizes', 'scale', 'counts'], 'Einträge je Ort ▾');
    assert.equal(await page.textContent('#legend g.scale text'), '1–14 je Region');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#legend g.scale rect').length), 5);
    await page.evaluate(() => window.brivolaMap.mode('regions'));
    const regions = await legendNow();
    check(regions, ['shading', 'counts'], 'Einträge je Region ▾');
    // Berlin's 14 are the most: five steps of 14, then the blank of none.
    assert.deepEqual(regions.rows.map((r) => r.text), ['1–2 Einträge', '3–5 Einträge', '6–8 Einträge', '9–11 Einträge', '12–14 Einträge', 'keine Einträge']);
    // Every shaded region's count lies in the range of the legend's row of its shade.
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    assert.ok(regions.regions.length >= 10);
    for (const region of regions.regions) {
      const row = regions.rows.find((r) => rgb(r.fill) === region.fill);
      assert.ok(row, JSON.stringify(region));
      const [low, high] = row.text.split(' ')[0].split('–').map(Number);
      assert.ok(region.count >= low && region.count <= (high || low), JSON.stringify({ region, row }));
    }
    await page.evaluate(() => window.brivolaMap.mode('circles'));
    check(await legendNow(), ['sizes', 'counts'], 'Einträge je Ort ▾');
    assert.deepEqual(map.errors, []);
    assert.deepEqual(map.requests, []);
  } finally {
    await browser.close();
    map.cleanup();
  }
});
