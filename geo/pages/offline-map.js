(function () {
  'use strict';
  var svg = document.getElementById('map');
  var view = document.getElementById('view');
  var info = document.getElementById('info');
  var rows = document.getElementById('rows');
  var groups = document.getElementById('groups');
  var legend = document.getElementById('legend');
  var labels = document.getElementById('labels');
  var modes = document.getElementById('modes');
  var regionPaths = Array.prototype.slice.call(document.querySelectorAll('#regions path'));
  var bandTexts = Array.prototype.slice.call(document.querySelectorAll('#standort text'));
  var svgNs = svg.namespaceURI;
  // A circle's radius is unit * sqrt(count), never below smallest: the page fixed both so that
  // the circles of the first view cover little of the countries, whatever the number of places.
  var unit = Number(rows.getAttribute('data-unit'));
  var smallest = Number(rows.getAttribute('data-smallest'));
  var scale = 1, dx = 0, dy = 0, drag = null, pending = false;
  var drawnZoom = -1, drawnScale = 0, drawnBox = null;
  var places = Array.prototype.map.call(rows.querySelectorAll('circle'), function (c) {
    return {
      x: Number(c.getAttribute('cx')),
      y: Number(c.getAttribute('cy')),
      count: Number(c.getAttribute('data-count')),
      info: c.getAttribute('data-info'),
      names: c.getAttribute('data-names') || ''
    };
  });

  // The clustering works on longitude and latitude of a Web Mercator world; the map's own units
  // (0 to 1000 across) are handed over as such a world's, so that its distances are ours.
  var world = 1000;
  function longitude(x) { return (Math.min(Math.max(x, 0), world - 1e-6) / world - 0.5) * 360; }
  function latitude(y) {
    var t = Math.min(Math.max(y, 1e-6), world - 1e-6) / world;
    return Math.asin(Math.tanh(Math.PI * (1 - 2 * t))) * 180 / Math.PI;
  }
  // Up to this zoom nearby places are grouped; one step further every place stands alone.
  var lastGroupedZoom = 4;
  var index = null;
  if (typeof Supercluster === 'function' && places.length > 0) {
    index = new Supercluster({
      radius: 30, extent: world, maxZoom: lastGroupedZoom, minPoints: 2,
      map: function (p) { return { count: p.count }; },
      reduce: function (sum, p) { sum.count += p.count; }
    });
    index.load(places.map(function (p, i) {
      return {
        type: 'Feature', properties: { place: i, count: p.count },
        geometry: { type: 'Point', coordinates: [longitude(p.x), latitude(p.y)] }
      };
    }));
    rows.style.display = 'none';
  }

  function radius(count) { return Math.max(smallest, unit * Math.sqrt(count)); }

  function placeText(p) { return p.info + (p.names ? '\n' + p.names : ''); }
  // A group's text: its size, then its largest places, each with names and count.
  function groupText(id, count) {
    var leaves = index.getLeaves(id, Infinity).map(function (leaf) { return places[leaf.properties.place]; });
    leaves.sort(function (a, b) { return b.count - a.count; });
    var lines = [leaves.length + ' Orte, ' + count + (count === 1 ? ' Eintrag' : ' Einträge')];
    var shown = Math.min(leaves.length, 12);
    for (var i = 0; i < shown; ++i) {
      var p = leaves[i];
      lines.push((p.names || p.info.split(' - ')[0]) + ': ' + p.count);
    }
    if (leaves.length > shown) lines.push('… und ' + (leaves.length - shown) + ' weitere');
    return lines.join('\n');
  }

  // Numbers as the page's German texts write them: 10.000.
  function german(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.'); }

  // Each region's entries: the places that lie in it, found on the region's own outline. Shaded
  // in five light steps of the largest region's sum, so that a region without entries stays blank
  // and the circles stay readable on the darkest.
  var shades = ['#e8f0f9', '#d2e1f2', '#b9d0ea', '#9dbce0', '#80a6d3'];
  function shadeRegions() {
    var boxes = regionPaths.map(function (path) { return path.getBBox(); });
    var sums = regionPaths.map(function () { return 0; });
    var at = svg.createSVGPoint();
    places.forEach(function (p) {
      at.x = p.x;
      at.y = p.y;
      for (var i = 0; i < regionPaths.length; ++i) {
        var b = boxes[i];
        if (p.x < b.x || p.y < b.y || p.x > b.x + b.width || p.y > b.y + b.height) continue;
        if (regionPaths[i].isPointInFill(at)) {
          sums[i] += p.count;
          return;
        }
      }
    });
    var most = Math.max.apply(null, sums.concat([1]));
    regionPaths.forEach(function (path, i) {
      path.setAttribute('data-count', sums[i]);
      if (sums[i] <= 0) return;
      path.style.fill = shades[shadeOf(sums[i], most)];
      path.classList.add('shaded');
    });
    appendShadingLegend(most);
  }
  // Step k holds the sums above k fifths of the largest, up to k + 1 fifths; whole numbers keep
  // the division exact, so that the legend's bounds and the regions' steps agree.
  function shadeOf(sum, most) {
    return Math.min(shades.length - 1, Math.ceil(shades.length * sum / most) - 1);
  }
  // The legend's block for the shades: each step's range of entries, and the blank of none.
  function appendShadingLegend(most) {
    var block = document.createElementNS(svgNs, 'g');
    block.setAttribute('class', 'shading');
    var y = 14;
    var line = function (fill, words) {
      var text = document.createElementNS(svgNs, 'text');
      text.setAttribute('y', y);
      var swatch = document.createElementNS(svgNs, 'rect');
      swatch.setAttribute('x', 12);
      swatch.setAttribute('y', y - 11);
      swatch.setAttribute('width', 24);
      swatch.setAttribute('height', 13);
      swatch.setAttribute('fill', fill);
      swatch.setAttribute('stroke', '#6d7fa3');
      block.appendChild(swatch);
      text.setAttribute('x', 44);
      text.textContent = words;
      block.appendChild(text);
      y += 17;
    };
    for (var k = 0; k < shades.length; ++k) {
      var low = Math.floor(most * k / shades.length) + 1;
      var high = Math.floor(most * (k + 1) / shades.length);
      if (low > high) continue;
      var range = low === high ? german(low) : german(low) + '–' + german(high);
      line(shades[k], range + (high === 1 ? ' Eintrag' : ' Einträge'));
    }
    line('#fcf8f0', 'keine Einträge');
    var body = legend.querySelector('g.body');
    body.insertBefore(block, legend.querySelector('g.counts'));
    // Beside the circles' sizes there is room for one line only: the shades in a row and the
    // range they span, set smaller where a large count would make it too wide.
    var scale = document.createElementNS(svgNs, 'g');
    scale.setAttribute('class', 'scale');
    shades.forEach(function (fill, k) {
      var swatch = document.createElementNS(svgNs, 'rect');
      swatch.setAttribute('x', 12 + 14 * k);
      swatch.setAttribute('y', 3);
      swatch.setAttribute('width', 14);
      swatch.setAttribute('height', 13);
      swatch.setAttribute('fill', fill);
      swatch.setAttribute('stroke', '#6d7fa3');
      scale.appendChild(swatch);
    });
    var span = document.createElementNS(svgNs, 'text');
    span.setAttribute('x', 90);
    span.setAttribute('y', 14);
    span.textContent = (most === 1 ? '1' : '1–' + german(most)) + ' je Region';
    scale.appendChild(span);
    body.insertBefore(scale, legend.querySelector('g.counts'));
    var room = 232 - 90 - 8;
    var wide = span.getComputedTextLength();
    if (wide > room) span.style.fontSize = (13 * room / wide).toFixed(2) + 'px';
  }
  // The legend explains what the view shows: the circles' sizes, the regions' shades or both,
  // its blocks stacked under the heading and the frame around them.
  function layoutLegend(mode) {
    var heading = legend.querySelector('text.heading');
    heading.textContent = mode === 'regions' ? 'Einträge je Region ▾' : 'Einträge je Ort ▾';
    var folded = legend.classList.contains('folded');
    legend.classList.remove('folded'); // hidden blocks have no size to stack by
    var y = 34;
    var shownIn = { sizes: ['circles', 'both'], scale: ['both'], shading: ['regions'], counts: ['circles', 'regions', 'both'] };
    ['sizes', 'scale', 'shading', 'counts'].forEach(function (name) {
      var block = legend.querySelector('g.' + name);
      if (!block) return;
      var shown = shownIn[name].indexOf(mode) >= 0;
      block.style.display = shown ? '' : 'none';
      if (!shown) return;
      block.removeAttribute('transform');
      var box = block.getBBox();
      if (box.height <= 0) return;
      block.setAttribute('transform', 'translate(0 ' + (y - box.y) + ')');
      y += box.height + 6;
    });
    legend.querySelector('rect.frame').setAttribute('height', y + 6);
    if (folded) legend.classList.add('folded');
  }
  function setMode(mode) {
    svg.classList.remove('circles', 'regions', 'both');
    svg.classList.add(mode);
    Array.prototype.forEach.call(modes.querySelectorAll('input'), function (input) { input.checked = input.value === mode; });
    layoutLegend(mode);
  }
  // The title stays left of the legend: a long one wraps at its spaces onto further lines and,
  // where a single word is still too wide, is set smaller.
  function fitTitle() {
    var title = document.getElementById('title');
    var room = legend.transform.baseVal.consolidate().matrix.e - Number(title.getAttribute('x')) - 12;
    var words = title.textContent.split(' ');
    var size = 24;
    var lines;
    for (;; size -= 1) {
      title.style.fontSize = size + 'px';
      title.textContent = '';
      lines = [];
      var current = null;
      var widest = 0;
      for (var i = 0; i < words.length; ++i) {
        var tspan = current;
        var before = tspan ? tspan.textContent : '';
        if (!tspan) {
          tspan = document.createElementNS(svgNs, 'tspan');
          title.appendChild(tspan);
          lines.push(tspan);
          tspan.textContent = words[i];
        } else {
          tspan.textContent = before + ' ' + words[i];
          if (tspan.getComputedTextLength() > room) {
            tspan.textContent = before;
            tspan = document.createElementNS(svgNs, 'tspan');
            title.appendChild(tspan);
            lines.push(tspan);
            tspan.textContent = words[i];
          }
        }
        current = tspan;
        widest = Math.max(widest, tspan.getComputedTextLength());
      }
      if (widest <= room || size <= 10) break;
    }
    // Each line but the last keeps its space at the end: the title's text stays as it was.
    lines.forEach(function (tspan, i) {
      tspan.setAttribute('x', title.getAttribute('x'));
      if (i > 0) tspan.setAttribute('dy', (size * 1.2).toFixed(1));
      if (i + 1 < lines.length) tspan.textContent += ' ';
    });
  }
  fitTitle();
  Array.prototype.forEach.call(modes.querySelectorAll('input'), function (input) {
    input.addEventListener('change', function () {
      setMode(input.value);
      // The legend's height changed: the names are placed anew around it.
      if (index) {
        drawnZoom = -1;
        draw();
      }
    });
  });
  if (regionPaths.length > 0) {
    shadeRegions();
    setMode('both');
  } else {
    modes.style.display = 'none';
    layoutLegend('circles');
  }

  // A place's name without its codes: "10115, 10117 Berlin" gives "Berlin".
  function nameOf(p) {
    var first = p.names.split('; ')[0];
    return first.replace(/^(?:[^\s,]+, )*[^\s,]+ /, '');
  }
  // The town with the most entries among places: a city of many codes counts as one, so that
  // Karlsruhe's 210 entries in nine codes outweigh Pforzheim's 40 in one.
  function largestTown(leaves) {
    var sums = new Map(), best = null;
    leaves.forEach(function (p) {
      if (!p.names) return;
      var name = nameOf(p), sum = (sums.get(name) || 0) + p.count;
      sums.set(name, sum);
      if (!best || sum > best.count) best = { name: name, count: sum };
    });
    if (best) best.alone = sums.size === 1 && leaves.every(function (p) { return p.names; });
    return best;
  }
  // What the names go to, in order of size: each town once, beside its largest circle, as large
  // as all its circles and groups of it alone together; a group of several towns under its
  // largest ("Karlsruhe u. a.").
  function labelItems(items) {
    var named = [], towns = new Map();
    items.forEach(function (item) {
      var town = largestTown(item.group !== undefined ? item.leaves : [places[item.place]]);
      if (!town) return;
      if (!town.alone) {
        named.push({ item: item, text: town.name + ' u. a.', size: item.count });
        return;
      }
      var known = towns.get(town.name);
      if (known) {
        known.size += item.count;
        return;
      }
      known = { item: item, text: town.name, size: item.count };
      towns.set(town.name, known);
      named.push(known);
    });
    return named.sort(function (a, b) { return b.size - a.size; });
  }

  // The names of the largest places in view, each beside its circle where it overlaps no name
  // placed before it: to the right, to the left, above or below. Placed anew at every zoom.
  var labelPx = 12, mostLabels = 15;
  var measure = document.createElement('canvas').getContext('2d');
  function placeLabels(items, shrink) {
    labels.textContent = '';
    var ctm = view.getScreenCTM();
    if (!ctm || !measure) return;
    var k = ctm.a;
    measure.font = 'bold ' + labelPx + 'px "DejaVu Sans", Arial, sans-serif';
    // Nothing goes under the title, the legend or the switch, nor over the window's edge.
    var taken = [document.getElementById('title'), legend.querySelector('rect.frame'), modes]
      .map(function (e) { return e.getBoundingClientRect(); })
      .filter(function (b) { return b.width > 0; })
      .map(function (b) { return [b.left, b.top, b.right, b.bottom]; });
    var fixed = taken.length;
    var free = function (box) {
      return box[0] >= 0 && box[1] >= 0 && box[2] <= window.innerWidth && box[3] <= window.innerHeight &&
        taken.every(function (t) { return box[2] <= t[0] || box[0] >= t[2] || box[3] <= t[1] || box[1] >= t[3]; });
    };
    var fragment = document.createDocumentFragment();
    var named = labelItems(items);
    for (var i = 0; i < named.length && taken.length - fixed < mostLabels; ++i) {
      var item = named[i].item;
      var text = named[i].text;
      var sx = ctm.a * item.x + ctm.e, sy = ctm.d * item.y + ctm.f;
      if (sx < 0 || sy < 0 || sx > window.innerWidth || sy > window.innerHeight) continue;
      var r = radius(item.count) * shrink * k;
      var w = measure.measureText(text).width + 4, h = labelPx + 6;
      var box = [[sx + r + 2, sy - h / 2], [sx - r - 2 - w, sy - h / 2], [sx - w / 2, sy - r - 2 - h], [sx - w / 2, sy + r + 2]]
        .map(function (c) { return [c[0], c[1], c[0] + w, c[1] + h]; })
        .find(free);
      if (!box) continue;
      taken.push(box);
      var t = document.createElementNS(svgNs, 'text');
      t.setAttribute('x', ((box[0] + 2 - ctm.e) / k).toFixed(2));
      t.setAttribute('y', ((box[1] + h / 2 - ctm.f) / k).toFixed(2));
      t.setAttribute('dominant-baseline', 'central');
      t.setAttribute('font-size', (labelPx / k).toFixed(3));
      t.setAttribute('stroke-width', (3 / k).toFixed(3));
      t.setAttribute('data-count', named[i].size);
      t.textContent = text;
      fragment.appendChild(t);
    }
    labels.appendChild(fragment);
  }

  function viewBox() {
    // The part of the map in view, with half a view around it, in map units.
    var width = 800 / scale, height = 1000 / scale;
    var left = -dx / scale, top = -dy / scale;
    return [left - width / 2, top - height / 2, left + width * 1.5, top + height * 1.5];
  }
  function inside(box, outer) {
    return outer && box[0] >= outer[0] && box[1] >= outer[1] && box[2] <= outer[2] && box[3] <= outer[3];
  }

  // Draws the groups and places of the present zoom, largest first so that small ones stay on
  // top. Zoomed in, circles grow only with the square root of the zoom.
  function draw() {
    pending = false;
    var zoom = Math.min(lastGroupedZoom + 1, Math.max(0, Math.floor(Math.log2(scale) + 1e-9)));
    var box = viewBox();
    if (zoom === drawnZoom && scale === drawnScale && inside(box, drawnBox)) return;
    var wide = [box[0] - (box[2] - box[0]) / 2, box[1] - (box[3] - box[1]) / 2,
      box[2] + (box[2] - box[0]) / 2, box[3] + (box[3] - box[1]) / 2];
    drawnZoom = zoom;
    drawnScale = scale;
    drawnBox = wide;
    var found = index.getClusters([longitude(wide[0]), latitude(wide[3]), longitude(wide[2]), latitude(wide[1])], zoom);
    var items = found.map(function (f) {
      var p = f.properties;
      if (p.cluster) {
        // Where its entries are, on average.
        var x = 0, y = 0, leaves = index.getLeaves(p.cluster_id, Infinity);
        for (var i = 0; i < leaves.length; ++i) {
          var at = places[leaves[i].properties.place];
          x += at.x * at.count;
          y += at.y * at.count;
        }
        return { x: x / p.count, y: y / p.count, count: p.count, group: p.cluster_id,
          leaves: leaves.map(function (leaf) { return places[leaf.properties.place]; }) };
      }
      var place = places[p.place];
      return { x: place.x, y: place.y, count: place.count, place: p.place };
    });
    items.sort(function (a, b) { return b.count - a.count; });
    var shrink = 1 / Math.sqrt(scale);
    var circles = document.createDocumentFragment();
    var counts = document.createDocumentFragment();
    items.forEach(function (item) {
      var r = radius(item.count);
      var c = document.createElementNS(svgNs, 'circle');
      c.setAttribute('class', item.group !== undefined ? 'group' : 'place');
      c.setAttribute('cx', item.x.toFixed(2));
      c.setAttribute('cy', item.y.toFixed(2));
      c.setAttribute('r', (r * shrink).toFixed(3));
      c.setAttribute('data-count', item.count);
      if (item.group !== undefined) c.setAttribute('data-group', item.group);
      else c.setAttribute('data-place', item.place);
      circles.appendChild(c);
      var digits = String(item.count).length;
      var size = Math.min(r * 0.8, 1.7 * r / digits);
      if (r >= 9 && size >= 6) {
        var t = document.createElementNS(svgNs, 'text');
        t.setAttribute('class', 'count');
        t.setAttribute('x', item.x.toFixed(2));
        t.setAttribute('y', item.y.toFixed(2));
        t.setAttribute('font-size', (size * shrink).toFixed(2));
        t.textContent = item.count;
        counts.appendChild(t);
      }
    });
    groups.textContent = '';
    groups.appendChild(circles);
    groups.appendChild(counts);
    placeLabels(items, shrink);
    // The rings' distances keep their size on the screen; a ring too close to the one inside it
    // for its distance to stand clear goes without.
    var inner = -Infinity;
    bandTexts.forEach(function (t) {
      // As style: the style sheet's sizes for the page without its script would win over
      // attributes.
      t.style.fontSize = (11 / scale).toFixed(3) + 'px';
      t.style.strokeWidth = (3 / scale).toFixed(3) + 'px';
      var ring = t.previousElementSibling.getBoundingClientRect().height / 2;
      var clear = ring - inner >= 14;
      t.style.display = clear ? '' : 'none';
      if (clear) inner = ring;
    });
  }
  function apply() {
    view.setAttribute('transform', 'translate(' + dx + ' ' + dy + ') scale(' + scale + ')');
    if (index && !pending) {
      pending = true;
      requestAnimationFrame(draw);
    }
  }
  function point(event) {
    var p = svg.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    return p.matrixTransform(svg.getScreenCTM().inverse());
  }
  // Texts come from attributes and go in as text: nothing of the table is ever read as code.
  function textOf(target) {
    if (!target || !target.getAttribute) return null;
    if (target.getAttribute('data-group') !== null)
      return groupText(Number(target.getAttribute('data-group')), Number(target.getAttribute('data-count')));
    if (target.getAttribute('data-place') !== null) return placeText(places[Number(target.getAttribute('data-place'))]);
    if (target.getAttribute('class') === 'row') return placeText(places[Array.prototype.indexOf.call(rows.children, target)]);
    if (target.getAttribute('data-region') !== null && !svg.classList.contains('circles')) {
      var count = Number(target.getAttribute('data-count'));
      return target.getAttribute('data-name') + ': ' + german(count) + (count === 1 ? ' Eintrag' : ' Einträge');
    }
    if (target.getAttribute('class') === 'standort') return 'Standort ' + target.getAttribute('data-name');
    return null;
  }
  // The info stands beside what it tells of: right of a circle, or left of it at the window's
  // edge; for a region, beside the pointer.
  function show(target, event) {
    var text = textOf(target);
    if (text === null) {
      info.style.display = 'none';
      return;
    }
    info.textContent = text;
    info.style.display = 'block';
    var box = target.getAttribute('data-region') !== null && event
      ? { left: event.clientX, right: event.clientX, top: event.clientY, height: 0 }
      : target.getBoundingClientRect();
    var w = info.offsetWidth, h = info.offsetHeight;
    var left = box.right + 8;
    if (left + w > window.innerWidth - 4) left = Math.max(4, box.left - 8 - w);
    var top = Math.min(Math.max(4, box.top + box.height / 2 - h / 2), window.innerHeight - h - 4);
    info.style.left = left + 'px';
    info.style.top = Math.max(4, top) + 'px';
  }
  svg.addEventListener('wheel', function (event) {
    event.preventDefault();
    var p = point(event);
    var next = Math.min(60, Math.max(0.5, scale * Math.exp(-event.deltaY * 0.0015)));
    dx = p.x - (p.x - dx) * next / scale;
    dy = p.y - (p.y - dy) * next / scale;
    scale = next;
    apply();
  }, { passive: false });
  svg.addEventListener('pointerdown', function (event) {
    drag = { start: point(event), dx: dx, dy: dy, moved: false };
    svg.setPointerCapture(event.pointerId);
  });
  svg.addEventListener('pointermove', function (event) {
    if (!drag) {
      show(event.target, event);
      return;
    }
    var p = point(event);
    if (Math.abs(p.x - drag.start.x) + Math.abs(p.y - drag.start.y) > 3) {
      drag.moved = true;
      svg.classList.add('dragging');
    }
    if (drag.moved) {
      dx = drag.dx + p.x - drag.start.x;
      dy = drag.dy + p.y - drag.start.y;
      apply();
    }
  });
  svg.addEventListener('pointerup', function (event) {
    var ended = drag;
    drag = null;
    svg.classList.remove('dragging');
    if (!ended || ended.moved) return;
    var hit = document.elementFromPoint(event.clientX, event.clientY);
    // A tap on the legend folds it away or brings it back.
    if (hit && legend.contains(hit)) {
      legend.classList.toggle('folded');
      return;
    }
    show(hit, event);
  });
  // For the tests and for anyone driving the page: shows a map point in the middle at a scale,
  // drawn at once; and a promise kept once the present drawing is on the screen.
  window.brivolaMap = {
    zoomTo: function (x, y, next) {
      scale = Math.min(60, Math.max(0.5, next));
      dx = 400 - x * scale;
      dy = 500 - y * scale;
      view.setAttribute('transform', 'translate(' + dx + ' ' + dy + ') scale(' + scale + ')');
      if (index) draw();
    },
    mode: setMode,
    drawn: function () {
      return new Promise(function (done) {
        requestAnimationFrame(function () { requestAnimationFrame(done); });
      });
    }
  };
  if (index) draw();
})();
